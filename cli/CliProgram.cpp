// SPDX-License-Identifier: BSD-2-Clause
#include "CliProgram.h"

#include "AgeStreams.h"
#include "CliErrors.h"
#include "CliOptions.h"
#include "Endpoint.h"
#include "FileDescriptor.h"
#include "LargePageBuffer.h"
#include "MLCwipe.h"
#include "MarrowleafVersion.h"
#include "PasswordSource.h"
#include "PasswordStream.h"
#include "Platform.h"
#include "ProgressDisplay.h"
#include "ReplacingFile.h"
#include "TextDecryption.h"
#include "TextEncryption.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* ProgramName = "marrowleaf-cli";
// Reads of this size keep the system calls few while the buffer the kernel
// copies into stays in the second-level cache (1 MiB reads measured slower);
// the streams work each read a cache-sized piece at a time.
constexpr std::size_t ReadSize = std::size_t { 256 } << 10;

TEndpoint OpenInput(const std::optional<std::string>& path)
{
    if (!path)
        return { STDIN_FILENO, "standard input" };
    const int fd = OpenForReading(*path);
    if (fd < 0)
        throw ECliFailure(WithReason("cannot open " + Quoted(*path), errno));
    return { fd, Quoted(*path) };
}

class TInput {
public:
    explicit TInput(const std::optional<std::string>& path)
        : FEndpoint(OpenInput(path))
        , FOwned(path.has_value())
        , FTyped(TypedInputOn(FEndpoint.Fd))
        , FProgress(STDERR_FILENO, SizeLeft(FEndpoint.Fd))
    {
    }
    ~TInput()
    {
        if (FOwned)
            ::close(FEndpoint.Fd);
    }
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;

    // Reads up to ReadSize bytes into buffer; none means the end.
    std::string_view Read(char* buffer) const
    {
        const ssize_t got
            = FTyped ? static_cast<ssize_t>(FTyped->Read(buffer, ReadSize)) : ReadSome(FEndpoint.Fd, buffer, ReadSize);
        if (got < 0)
            throw ECliFailure(WithReason("cannot read " + FEndpoint.Name, errno));
        FProgress.Advance(static_cast<std::size_t>(got));
        return { buffer, static_cast<std::size_t>(got) };
    }

private:
    TEndpoint FEndpoint;
    bool FOwned;
    std::unique_ptr<TTypedInput> FTyped; // where the text is typed on a console
    // Counting what was read changes nothing a reader of the input sees.
    mutable TProgressDisplay FProgress;
};

void Warn(const std::string& message)
{
    static_cast<void>(std::fprintf(stderr, "%s: warning: %s\n", ProgramName, message.c_str()));
}

// The empty password is a valid one, but an empty file or line is more often
// a mistake than a choice; typed on the terminal it is a choice.
TWipedString ObtainPassword(const TCliOptions& options)
{
    if (!options.PasswordFile && !options.PasswordFd)
        return AskPasswordOnTerminal(options.Command == TCliCommand::Encrypt);
    const std::string source = options.PasswordFile ? Quoted(*options.PasswordFile)
                                                    : "file descriptor " + std::to_string(*options.PasswordFd);
    TWipedString password = options.PasswordFile ? ReadPasswordFile(*options.PasswordFile)
                                                 : ReadPasswordLine(*options.PasswordFd, source);
    if (password.Empty())
        Warn("the password from " + source + " is empty; the empty password is used");
    return password;
}

// Writes what decrypt releases to the output.
class TEndpointSink final : public TPlainSink {
public:
    explicit TEndpointSink(const TEndpoint& output)
        : FOutput(output)
    {
    }
    void Write(std::string_view plain) override
    {
        if (!plain.empty())
            WriteTo(FOutput, plain);
    }

private:
    const TEndpoint& FOutput;
};

// Each command takes the password over and wipes it as soon as the key is set.
void EncryptClassic(TWipedString password, const TInput& input, const TEndpoint& output)
{
    TPasswordEncryptStream stream(password.View());
    password.Clear();
    std::vector<char> plain(ReadSize);
    // Room for the last group and the line feed too.
    std::vector<char> text(TPasswordEncryptStream::MaxTextSize(ReadSize) + TPasswordEncryptStream::MaxTextSize(2) + 1);
    for (;;) {
        const std::string_view piece = input.Read(plain.data());
        if (piece.empty())
            break;
        WriteTo(output, { text.data(), stream.Write(piece, text.data()) });
    }
    std::size_t size = stream.Finish(text.data());
    text[size++] = '\n';
    WriteTo(output, { text.data(), size });
}

// Armoured, with line feeds as age writes it; the armour ends in one.
void EncryptAge(TWipedString password, const TInput& input, const TEndpoint& output)
{
    TAgeEncryptStream stream(password.View());
    password.Clear();
    std::vector<char> plain(ReadSize);
    std::string text;
    for (;;) {
        const std::string_view piece = input.Read(plain.data());
        if (piece.empty())
            break;
        stream.Write(piece, text);
        WriteTo(output, text);
        text.clear();
    }
    stream.Finish(text);
    WriteTo(output, text);
    WipeStorage(plain);
}

void Encrypt(TTextFormat format, TWipedString password, const TInput& input, const TEndpoint& output)
{
    if (format == TTextFormat::Age)
        EncryptAge(std::move(password), input, output);
    else
        EncryptClassic(std::move(password), input, output);
}

// Either format, told by the first characters read; the classic line checked
// strictly, so that a file that is not an encrypted text is not turned into
// garbage, and deciphered and written on a second thread while the next
// pieces are read and decoded here.
void Decrypt(TWipedString password, const TInput& input, const TEndpoint& output)
{
    const TLargePageBuffer text(ReadSize);
    TEndpointSink sink(output);
    TTextDecryption decryption(
        password.View(), sink, { .Reading = TClassicReading::Strict, .Thread = TDecipherThread::Second });
    password.Clear();
    for (;;) {
        const std::string_view read = input.Read(text.Data());
        if (read.empty())
            break;
        decryption.Write(read);
    }
    decryption.Finish();
}

void Run(const TCliOptions& options)
{
    // Before anything is opened, which could take a descriptor the caller left closed.
    if (options.PasswordFd && !IsOpenDescriptor(*options.PasswordFd))
        throw ECliUsage("--password-fd " + std::to_string(*options.PasswordFd) + " is not an open file descriptor");
    // The text would go nowhere: a closed standard output is the null device from here on.
    if (!options.OutputPath && !IsOpenDescriptor(STDOUT_FILENO))
        throw ECliFailure(WithReason("cannot write standard output", EBADF));
    OpenNullOnClosedStandardDescriptors();

    const TInput input(options.InputPath);
    std::optional<TReplacingFile> file;
    if (options.OutputPath)
        file.emplace(*options.OutputPath);
    const TEndpoint output
        = file ? TEndpoint { file->Fd(), Quoted(file->Path()) } : TEndpoint { STDOUT_FILENO, "standard output" };

    if (options.Command == TCliCommand::Encrypt)
        Encrypt(options.Format, ObtainPassword(options), input, output);
    else
        Decrypt(ObtainPassword(options), input, output);
    if (file) {
        const std::string warning = file->Commit();
        if (!warning.empty())
            Warn(warning);
    }
}

int Report(const char* message, int status)
{
    // Standard error is the last place left to say anything: nothing follows a failure to write it.
    static_cast<void>(std::fprintf(stderr, "%s: %s\n", ProgramName, message));
    return status;
}

} // namespace

int RunCli(int argc, const char* const* argv)
{
    try {
        const TCliOptions options = ParseCliArguments({ argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0) });
        switch (options.Command) {
        case TCliCommand::Help:
            return std::fputs(CliUsageText, stdout) >= 0 && std::fflush(stdout) == 0
                ? 0
                : Report("cannot write standard output", 1);
        case TCliCommand::Version:
            return std::printf("%s %s\n", ProgramName, MarrowleafVersion) > 0 && std::fflush(stdout) == 0
                ? 0
                : Report("cannot write standard output", 1);
        default:
            Run(options);
            return 0;
        }
    } catch (const ECliUsage& error) {
        const std::string message = std::string(error.what()) + "; see '" + ProgramName + " --help'";
        return Report(message.c_str(), 2);
    } catch (const std::bad_alloc&) {
        return Report("out of memory", 1);
    } catch (const std::exception& error) {
        return Report(error.what(), 1);
    }
}
