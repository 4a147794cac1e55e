// SPDX-License-Identifier: BSD-2-Clause
#include "CliOptions.h"

#include "CliErrors.h"

#include <charconv>
#include <string_view>

// The help text, and the parser that turns the program's arguments into TCliOptions in one pass
// from left to right. ParseCliArguments draws on a TArgumentReader, which also hands out option
// values, so a value taken from the next argument is not seen again as an operand. Rules that
// concern several arguments wait until the pass is over, because options and operands may come in
// any order. Wrong usage is thrown as ECliUsage, and nothing is opened here. A change to an option
// must be made in the text as well.
const char CliUsageText[] = R"(Usage: marrowleaf-cli encrypt [OPTION]... [FILE]
       marrowleaf-cli decrypt [OPTION]... [FILE]
Encrypt the bytes of FILE into password-protected text, or decrypt such text
back into the bytes. With no FILE, or when FILE is -, read standard input.
Decrypt reads either format and tells them apart by their first characters.

      --format FORMAT       what encrypt writes: classic (the default), one
                            line of Base64 text as every Marrowleaf writes
                            it; or age, the age format (age-encryption.org/v1)
                            with a password, armoured as text
  -o, --output OUT          write OUT instead of standard output; OUT is
                            replaced only when everything succeeded
      --password-file PATH  take the password from PATH, up to its first
                            line break
      --password-fd N       take the password from file descriptor N, up to
                            its first line break
  -h, --help                show this help and exit
  -V, --version             show the version and exit

OUT is replaced by a new file that keeps the old one's mode and, where the
program may give it them, its owner and group (a warning says when it cannot).
A hard link is replaced by a new file: the file's other names keep the old
contents. OUT must be a file the user may write; a symbolic link leads to the
file replaced. An OUT that is not a regular file (a pipe, a terminal, a device
such as /dev/stdout) is written directly.

Without a password option the password is asked on the terminal, twice
when encrypting. It is never taken from the command line. An empty password
typed on the terminal is refused and asked again; one from a file or
descriptor is used, with a warning. A password is at most 64 KiB.

When standard error is a terminal and the input is 4 MiB or more, a
progress line is shown there while the program works.

Decrypt refuses a text it cannot read, exits with status 1 and names the
fault in one line. For the classic line that is a character other than the
64 Base64 characters, '=' and white space (ignored); '=' other than as the
padding that closes the last group; or a length, white space left out, that
is not a whole number of groups of four, with its byte offset. For age it is
a wrong password, a damaged or changed text, or one encrypted to a key.
OUT is then left as it was. Output to standard output is written as the
input is read: the bytes decrypted before the fault (for age, only those of
chunks found intact) have already been written there, and the failure comes
at the end, with status 1.

What each format protects:
  classic  AES-192 in CFB-8 mode whose key is one SHA-1 digest of the
           password, then Base64. There is no salt and no slow key
           derivation: the same text and password always give the same
           line, equal beginnings give equal beginnings, and a weak password
           is guessed quickly. There is no integrity check: a changed text
           is not detected, and a wrong password cannot be detected either:
           decrypt then writes other bytes (garbage) and exits with status 0.
  age      scrypt with a fresh random salt (about a second and 256 MiB),
           ChaCha20-Poly1305 in 64 KiB chunks: a wrong password or any
           change is refused. The length of the text still shows.
Choose age for anything secret; classic for texts that another copy of
Marrowleaf must open.

Exit status: 0 on success, 1 when the operation failed, 2 on wrong usage.
)";

namespace {

int ParseDescriptor(std::string_view text)
{
    int fd = -1;
    // from_chars takes no leading space or plus sign but does take a minus, hence the test for fd
    // < 0. It stops at the first character that is no digit, so "3x" leaves end short of the
    // text's end, and a number too large for int comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (error != std::errc() || end != text.data() + text.size() || fd < 0)
        throw ECliUsage("invalid file descriptor " + Quoted(std::string(text)));
    return fd;
}

// Help and version need nothing else, so whatever was read before them is dropped.
TCliOptions OnlyCommand(TCliCommand command)
{
    TCliOptions options;
    options.Command = command;
    return options;
}

class TArgumentReader {
public:
    // Keeps only a view: the argument array must outlive the reader.
    explicit TArgumentReader(std::span<const char* const> arguments)
        : FArguments(arguments)
    {
    }

    bool AtEnd() const { return FNext == FArguments.size(); }
    std::string_view Next() { return FArguments[FNext++]; }

    // The value of an option given as "--name VALUE", "--name=VALUE" or "-oVALUE".
    std::string Value(std::string_view option, std::string_view attached)
    {
        if (!attached.empty())
            return std::string(attached);
        // An empty argument counts as no value. One that starts with a dash is taken as it is: "-o
        // --format" names the file "--format", and "-o -" reaches the caller as "-".
        if (AtEnd() || FArguments[FNext][0] == '\0')
            throw ECliUsage("option " + Quoted(std::string(option)) + " needs a value");
        return std::string(Next());
    }

private:
    std::span<const char* const> FArguments;
    std::size_t FNext = 0;
};

} // namespace

TCliOptions ParseCliArguments(std::span<const char* const> arguments)
{
    TCliOptions options;
    bool haveCommand = false;
    bool haveInput = false;
    bool optionsEnded = false;
    // Format has a default, so the options alone cannot show whether --format was given.
    bool formatGiven = false;

    auto takeOperand = [&](std::string_view operand) {
        if (!haveCommand) {
            if (operand == "encrypt")
                options.Command = TCliCommand::Encrypt;
            else if (operand == "decrypt")
                options.Command = TCliCommand::Decrypt;
            else
                throw ECliUsage("unknown command " + Quoted(std::string(operand)) + " (use encrypt or decrypt)");
            haveCommand = true;
        } else if (!haveInput) {
            // "-" leaves InputPath empty, which means standard input, but still uses up the one
            // input, so "encrypt - a" is refused.
            if (operand != "-")
                options.InputPath = std::string(operand);
            haveInput = true;
        } else {
            throw ECliUsage("unexpected argument " + Quoted(std::string(operand)) + " (one input file at most)");
        }
    };

    TArgumentReader reader(arguments);
    while (!reader.AtEnd()) {
        const std::string_view argument = reader.Next();
        // A lone "-" is an operand although it starts with a dash. After "--" every argument is
        // one, so "encrypt -- -x" reads the file "-x".
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            takeOperand(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = argument;
        std::string_view attached;
        if (argument.starts_with("--")) {
            // Splits at the first '=', so "--output=a=b" gives the value "a=b".
            if (const auto equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
                // An empty attached value would look like none at all, and Value would then take
                // the next argument for it.
                if (attached.empty())
                    throw ECliUsage("option " + Quoted(std::string(name)) + " needs a value");
            }
        } else if (argument.size() > 2) {
            // "-oout" becomes "-o" and "out". An equals sign is not special here: "-o=x" gives the
            // value "=x".
            name = argument.substr(0, 2);
            attached = argument.substr(2);
        }

        // With something attached, as in "--help=x" or "-hx", help and version fall through to the
        // unknown option below. Otherwise they end the parse at once: later arguments are not
        // looked at, but a fault before them has already been thrown.
        const bool flag = attached.empty();
        if (flag && (name == "-h" || name == "--help")) {
            return OnlyCommand(TCliCommand::Help);
        } else if (flag && (name == "-V" || name == "--version")) {
            return OnlyCommand(TCliCommand::Version);
        } else if (name == "-o" || name == "--output") {
            const std::string value = reader.Value(name, attached);
            // The last -o counts, and "-" takes back an earlier path: "-o a -o -" writes standard
            // output.
            options.OutputPath = value == "-" ? std::nullopt : std::optional(value);
        } else if (name == "--format") {
            const std::string value = reader.Value(name, attached);
            if (value == "classic")
                options.Format = TTextFormat::Classic;
            else if (value == "age")
                options.Format = TTextFormat::Age;
            else
                throw ECliUsage("unknown format " + Quoted(value) + " (use classic or age)");
            formatGiven = true;
        } else if (name == "--password-file") {
            options.PasswordFile = reader.Value(name, attached);
        } else if (name == "--password-fd") {
            // Only the form of the number is checked here; whether the descriptor is open is
            // tested when the command is run.
            options.PasswordFd = ParseDescriptor(reader.Value(name, attached));
        } else {
            throw ECliUsage("unknown option " + Quoted(std::string(argument)));
        }
    }

    if (!haveCommand)
        throw ECliUsage("no command given (use encrypt or decrypt)");
    // Tested after the loop because the command may follow the option, as in "--format age
    // decrypt".
    if (formatGiven && options.Command != TCliCommand::Encrypt)
        throw ECliUsage("--format is for encrypt; decrypt reads either format");
    // Giving neither is allowed: the password is then asked for on the terminal.
    if (options.PasswordFile && options.PasswordFd)
        throw ECliUsage("give either --password-file or --password-fd, not both");
    return options;
}
