// SPDX-License-Identifier: BSD-2-Clause
// marrowleaf-cli end to end, as a user or a script runs it.
#include "CliTestSupport.h"
#include "MarrowleafVersion.h"
#include "PasswordCommands.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Bytes that a conversion of line breaks or characters would change.
const std::string Plain = "first line\r\nsecond\nthird\r\0zero and \xE4\xF6\xFC \x80\xFF end"s;

class CliProgram : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile("plain", Plain);
        WriteFile("pw", "correct horse\n");
    }

    const std::string Encrypted = EncryptWithPassword("correct horse", Plain);
};

TEST_F(CliProgram, PipesThroughStandardInputAndOutput)
{
    const auto encrypted = Shell("$CLI encrypt --password-file pw < plain");
    EXPECT_EQ(encrypted.Status, 0) << encrypted.Err;
    EXPECT_EQ(encrypted.Out, Encrypted + "\n");
    EXPECT_EQ(encrypted.Err, "");

    const auto both = Shell("cat plain | $CLI encrypt --password-file pw - | $CLI decrypt --password-file pw");
    EXPECT_EQ(both.Status, 0) << both.Err;
    EXPECT_EQ(both.Out, Plain);
}

TEST_F(CliProgram, FilesAndOutputOption)
{
    auto run = Shell("$CLI encrypt --password-file pw plain -o secret.txt");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile("secret.txt"), Encrypted + "\n");

    run = Shell("$CLI decrypt -o back --password-file=pw secret.txt");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile("back"), Plain);

    // Input and output the same file: the input is read whole before the
    // output replaces it.
    run = Shell("$CLI encrypt --password-file pw back -oback");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile("back"), Encrypted + "\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "back", "plain", "pw", "secret.txt" }));
}

TEST_F(CliProgram, DashAsOutputIsStandardOutput)
{
    for (const char* script : { "$CLI encrypt --password-file pw plain -o -",
             "$CLI encrypt --password-file pw plain --output=-", "$CLI encrypt --password-file pw plain -o-" }) {
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 0) << script << ": " << run.Err;
        EXPECT_EQ(run.Out, Encrypted + "\n") << script;
        EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "plain", "pw" })) << script;
    }
}

// -o over a symbolic link replaces the file the link leads to, by a rename
// beside that file, and leaves the link as it was: the rule the window's
// Save follows. Relative targets count from the link's folder; a link to
// nothing yet creates its target.
TEST_F(CliProgram, OutputThroughSymbolicLinks)
{
    namespace fs = std::filesystem;
    fs::create_directory(Path("real"));
    fs::create_directory(Path("links"));
    WriteFile("real/target", "old contents\n");
    fs::permissions(Path("real/target"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::pair<std::string, std::string>> links = {
        { "links/link", "../real/target" },
        { "chain", "links/link" },
        { "dangling", "real/new" },
    };
    for (const auto& [link, target] : links)
        fs::create_symlink(target, Path(link));

    for (const auto& [out, file] : std::vector<std::pair<std::string, std::string>> {
             { "links/link", "real/target" }, { "chain", "real/target" }, { "dangling", "real/new" } }) {
        WriteFile("real/target", "old contents\n");
        struct stat before { };
        ::stat(Path("real/target").c_str(), &before);
        const auto run = Shell("$CLI encrypt --password-file pw plain -o " + out);
        EXPECT_EQ(run.Status, 0) << out << ": " << run.Err;
        EXPECT_EQ(ReadFile(file), Encrypted + "\n") << out;
        for (const auto& [link, target] : links) {
            EXPECT_TRUE(fs::is_symlink(Path(link))) << out << ": " << link;
            EXPECT_EQ(fs::read_symlink(Path(link)), target) << out << ": " << link;
        }
        if (file == "real/target") {
            struct stat after { };
            ::stat(Path("real/target").c_str(), &after);
            EXPECT_NE(after.st_ino, before.st_ino) << out << ": replaced, not rewritten in place";
            EXPECT_EQ(after.st_mode & 0777, 0640u) << out;
        }
    }
    std::vector<std::string> real;
    for (const auto& entry : fs::directory_iterator(Path("real")))
        real.push_back(entry.path().filename().string());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string> { "new", "target" }));

    // /dev/stdout leads through the link of a descriptor under /proc, which
    // reports 64 bytes whatever the length of the name it holds.
    const std::string deep = "real/" + std::string(80, 'd');
    fs::create_directory(Path(deep));
    const auto throughProc = Shell("$CLI encrypt --password-file pw plain -o /dev/stdout > " + deep + "/out");
    EXPECT_EQ(throughProc.Status, 0) << throughProc.Err;
    EXPECT_EQ(ReadFile(deep + "/out"), Encrypted + "\n");

    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    const auto loop = Shell("$CLI encrypt --password-file pw plain -o loop-a");
    EXPECT_EQ(loop.Status, 1);
    EXPECT_EQ(loop.Err, "marrowleaf-cli: cannot write 'loop-a': Too many levels of symbolic links\n");
    EXPECT_TRUE(fs::is_symlink(Path("loop-a")));
}

TEST_F(CliProgram, DecryptIgnoresLineBreaksOfAWrappedText)
{
    std::string wrapped;
    for (std::size_t i = 0; i < Encrypted.size(); i += 16)
        wrapped += Encrypted.substr(i, 16) + "\r\n";
    WriteFile("wrapped", wrapped + "\r\n\r\n");
    const auto run = Shell("$CLI decrypt --password-file pw wrapped");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Plain);
}

TEST_F(CliProgram, PasswordSources)
{
    struct Case {
        const char* Script;
        std::string Password;
        std::string Warning = {};
    };
    WriteFile("crlf", "crlf pass\r\nsecond line\r\n");
    WriteFile("bare", "no line break");
    WriteFile("empty", "");
    WriteFile("first-line-then-text", "fd zero\n" + Plain);
    const std::vector<Case> cases = {
        { "$CLI encrypt --password-file crlf plain", "crlf pass" },
        { "$CLI encrypt --password-file bare plain", "no line break" },
        { "$CLI encrypt --password-file empty plain", "",
            "marrowleaf-cli: warning: the password from 'empty' is empty; the empty password is used\n" },
        { "printf '\\n' | $CLI encrypt --password-fd 4 plain 4<&0", "",
            "marrowleaf-cli: warning: the password from file descriptor 4 is empty; the empty password is used\n" },
        { "$CLI encrypt --password-fd 3 plain 3<crlf", "crlf pass" },
        { "printf 'piped\\nrest' | $CLI encrypt --password-fd=5 plain 5<&0", "piped" },
        // The descriptor may be standard input itself: the password is its
        // first line, and the text to encrypt is what follows.
        { "$CLI encrypt --password-fd 0 < first-line-then-text", "fd zero" },
    };
    for (const auto& c : cases) {
        const auto run = Shell(c.Script);
        EXPECT_EQ(run.Status, 0) << c.Script << ": " << run.Err;
        EXPECT_EQ(run.Out, EncryptWithPassword(c.Password, Plain) + "\n") << c.Script;
        EXPECT_EQ(run.Err, c.Warning) << c.Script;
    }
}

TEST_F(CliProgram, FailuresReportOneLineAndExitOne)
{
    WriteFile("text", Encrypted + "\n");
    struct Case {
        const char* Script;
        const char* Message;
    };
    const std::vector<Case> cases = {
        { "$CLI encrypt --password-file pw x.txt", "marrowleaf-cli: cannot open 'x.txt': No such file or directory\n" },
        { "$CLI encrypt --password-file pw ''", "marrowleaf-cli: cannot open '': No such file or directory\n" },
        { "$CLI decrypt --password-file nope plain",
            "marrowleaf-cli: cannot open password file 'nope': No such file or directory\n" },
        { "$CLI encrypt --password-file pw .", "marrowleaf-cli: cannot read '.': Is a directory\n" },
        { "$CLI encrypt --password-file pw plain > /dev/full",
            "marrowleaf-cli: cannot write standard output: No space left on device\n" },
        { "$CLI encrypt --password-file pw plain -o /dev/full",
            "marrowleaf-cli: cannot write '/dev/full': No space left on device\n" },
        { "$CLI decrypt --password-file pw text > /dev/full",
            "marrowleaf-cli: cannot write standard output: No space left on device\n" },
        { "$CLI encrypt --password-file pw plain -o missing/out",
            "marrowleaf-cli: cannot create a file beside 'missing/out': No such file or directory\n" },
    };
    for (const auto& c : cases) {
        const auto run = Shell(c.Script);
        EXPECT_EQ(run.Status, 1) << c.Script;
        EXPECT_EQ(run.Err, c.Message) << c.Script;
        EXPECT_EQ(run.Out, "") << c.Script;
    }
}

// Decrypt writes on a thread of its own: a failure there must stop the
// reading too, whether it comes at once or many pieces in. A thread that
// forgets to wake the reader hangs the program, so each run has a deadline of
// its own, far shorter than the suite's.
TEST_F(CliProgram, FailedWriteOnTheDecipheringThreadEndsTheRun)
{
    WriteFile("long", EncryptWithPassword("correct horse", std::string(3000000, 'x')));
    struct Case {
        const char* Script;
        const char* Message;
    };
    const Case cases[] = {
        { "timeout -s KILL 60 $CLI decrypt --password-file pw long > /dev/full",
            "marrowleaf-cli: cannot write standard output: No space left on device\n" },
        { "timeout -s KILL 60 $CLI decrypt --password-file pw < long -o /dev/full",
            "marrowleaf-cli: cannot write '/dev/full': No space left on device\n" },
    };
    for (const auto& c : cases) {
        const auto run = Shell(c.Script);
        EXPECT_EQ(run.Status, 1) << c.Script << (run.Status == 137 ? ": hung" : "");
        EXPECT_EQ(run.Err, c.Message) << c.Script;
    }
}

// An output that is no regular file (a pipe, a FIFO, a device, standard
// output by its name) is opened and written directly.
TEST_F(CliProgram, OutputThatIsNoRegularFileIsWrittenDirectly)
{
    auto run = Shell("$CLI encrypt --password-file pw plain -o /dev/stdout | cat");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Encrypted + "\n");

    run = Shell("mkfifo fifo && { cat fifo > got & $CLI encrypt --password-file pw plain -o fifo; } && wait");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile("got"), Encrypted + "\n");
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));

    WriteFile("text", Encrypted + "\n");
    run = Shell("$CLI decrypt --password-file pw text -o /dev/null");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "fifo", "got", "plain", "pw", "text" }));
}

// The descriptor must be one the caller gave: it is checked before the
// program opens anything, which could otherwise take its number (the input
// file, whose first line would become the password).
TEST_F(CliProgram, PasswordDescriptorMustBeOpen)
{
    for (const auto& [script, fd] : std::vector<std::pair<const char*, int>> {
             { "$CLI encrypt plain --password-fd 3", 3 },
             { "$CLI encrypt --password-fd 0 plain <&-", 0 },
             { "$CLI decrypt --password-fd 9 -o out plain", 9 },
         }) {
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 2) << script;
        EXPECT_EQ(run.Err,
            "marrowleaf-cli: --password-fd " + std::to_string(fd)
                + " is not an open file descriptor; see 'marrowleaf-cli --help'\n")
            << script;
        EXPECT_EQ(run.Out, "") << script;
    }
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "plain", "pw" }));
}

// A closed standard descriptor is the null device to the program, so nothing
// meant for it lands in a file the program opened in its place.
TEST_F(CliProgram, ClosedStandardDescriptors)
{
    WriteFile("empty", "");
    for (const char* script : { "$CLI encrypt --password-file empty plain -o out 2>&-",
             "$CLI encrypt --password-file empty plain -o out <&- >&- 2>&-" }) {
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 0) << script;
        EXPECT_EQ(ReadFile("out"), EncryptWithPassword("", Plain) + "\n") << script;
    }
    // Unless it is the output: the text would go nowhere.
    for (const char* script :
        { "$CLI encrypt --password-file pw plain >&-", "$CLI decrypt --password-file pw encrypted >&-" }) {
        WriteFile("encrypted", Encrypted + "\n");
        const auto closedOutput = Shell(script);
        EXPECT_EQ(closedOutput.Status, 1) << script;
        EXPECT_EQ(closedOutput.Err, "marrowleaf-cli: cannot write standard output: Bad file descriptor\n") << script;
    }
}

// However long the source, at most 64 KiB are read for a password.
TEST_F(CliProgram, PasswordLengthIsBounded)
{
    const std::string longest(64 << 10, 'p');
    WriteFile("longest", longest + "\nnot the password");
    WriteFile("longer", longest + "p");
    auto run = Shell("$CLI encrypt --password-file longest plain");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == EncryptWithPassword(longest, Plain) + "\n");

    for (const auto& [script, source] : std::vector<std::pair<const char*, const char*>> {
             { "$CLI encrypt --password-file longer plain", "'longer'" },
             { "timeout -s KILL 60 $CLI encrypt --password-file /dev/zero plain", "'/dev/zero'" },
             { "timeout -s KILL 60 $CLI encrypt --password-fd 3 plain 3</dev/zero", "file descriptor 3" },
             { "head -c 100000 /dev/zero | $CLI encrypt --password-fd 3 plain 3<&0", "file descriptor 3" },
         }) {
        run = Shell(script);
        EXPECT_EQ(run.Status, 1) << script;
        EXPECT_EQ(run.Err, std::string("marrowleaf-cli: the password from ") + source + " is longer than 64 KiB\n")
            << script;
        EXPECT_EQ(run.Out, "") << script;
    }
}

// A failure after the output was started leaves an existing OUT as it was
// and no other file behind; a new OUT does not appear at all.
TEST_F(CliProgram, FailedRunLeavesTheOutputUntouched)
{
    WriteFile("out", "old contents\n");
    for (const char* script : { "$CLI encrypt --password-file pw . -o out",
             "$CLI encrypt --password-file nope plain -o out", "$CLI encrypt --password-file pw . -o new" }) {
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 1) << script;
        EXPECT_EQ(ReadFile("out"), "old contents\n") << script;
        EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" })) << script;
    }

    // An interrupted run, too.
    const auto killed = Shell("(head -c 4000000 /dev/zero; sleep 2) | $CLI encrypt --password-file pw -o out & "
                              "sleep 0.5; kill -9 $!; wait $!");
    EXPECT_EQ(killed.Status, 128 + 9);
    EXPECT_EQ(ReadFile("out"), "old contents\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "out", "plain", "pw" }));

    const auto done = Shell("$CLI encrypt --password-file pw plain -o out");
    EXPECT_EQ(done.Status, 0) << done.Err;
    EXPECT_EQ(ReadFile("out"), Encrypted + "\n");
}

// Decrypt takes only an encrypted text; anything else stops it before OUT
// is touched, with the fault and its byte offset.
TEST_F(CliProgram, DecryptRefusesWhatIsNotAnEncryptedText)
{
    struct Case {
        std::string Input;
        std::string Fault;
    };
    const std::string before(300000, 'A'); // more than one piece read
    const std::vector<Case> cases = {
        { "QUJD*REVG", "'*' at byte 4 is not a Base64 character" },
        { "QUJD\xC3\xA4QQ==", "byte 0xC3 at byte 4 is not a Base64 character" },
        { "QUJD\0QUJD"s, "byte 0x00 at byte 4 is not a Base64 character" },
        { before + "-_AA", "'-' at byte 300000 is not a Base64 character" },
        { "QU=D", "misplaced '=' at byte 2" },
        { "QUJ=QUJD", "misplaced '=' at byte 3" },
        { "QUJD\nRA==\nQQ==", "misplaced '=' at byte 7" },
        { "Q===", "misplaced '=' at byte 1" },
        { "QUJD=", "misplaced '=' at byte 4" },
        { "QUJ==", "misplaced '=' at byte 4" },
        { "QUJDRA", "the last group, from byte 4, has 2 of its 4 characters" },
        { "QUJD\r\n RA=\n", "the last group, from byte 7, has 3 of its 4 characters" },
        { before + "A", "the last group, from byte 300000, has 1 of its 4 characters" },
    };
    for (const auto& c : cases) {
        WriteFile("in", c.Input);
        WriteFile("out", "old contents\n");
        for (const char* script :
            { "$CLI decrypt --password-file pw in -o out", "$CLI decrypt --password-file pw -o out < in" }) {
            const auto run = Shell(script);
            EXPECT_EQ(run.Status, 1) << script << ": " << c.Fault;
            EXPECT_EQ(run.Err, "marrowleaf-cli: not an encrypted text: " + c.Fault + "\n") << script;
            EXPECT_EQ(ReadFile("out"), "old contents\n") << c.Fault;
            EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "in", "out", "plain", "pw" })) << c.Fault;
        }
    }

    // To standard output, what was decrypted before the fault has gone out.
    const std::string longBefore(3000000, 'Q');
    WriteFile("in", longBefore + "*");
    const auto streamed = Shell("$CLI decrypt --password-file pw in");
    EXPECT_EQ(streamed.Status, 1);
    EXPECT_EQ(streamed.Err, "marrowleaf-cli: not an encrypted text: '*' at byte 3000000 is not a Base64 character\n");
    EXPECT_FALSE(streamed.Out.empty());
    EXPECT_TRUE(DecryptWithPassword("correct horse", longBefore).starts_with(streamed.Out));

    // Padding, white space anywhere and the empty text are all encrypted text.
    for (const std::string valid : { "", " \r\n", "RA==", "RA=\n=\n", "QUJD\tRAB=\r\n", "Q U J D" }) {
        WriteFile("in", valid);
        const auto run = Shell("$CLI decrypt --password-file pw in");
        EXPECT_EQ(run.Status, 0) << valid << ": " << run.Err;
        EXPECT_EQ(run.Out, DecryptWithPassword("correct horse", valid)) << valid;
    }
}

TEST_F(CliProgram, WrongUsageExitsTwo)
{
    for (const char* script : {
             "$CLI",
             "$CLI frobnicate plain",
             "$CLI encrypt --password-file pw plain extra",
             "$CLI encrypt --pasword-file pw plain",
             "$CLI encrypt --password-file pw plain -o",
             "$CLI encrypt --password-file pw plain -o ''",
             "$CLI encrypt --password-file pw --password-fd 0 plain",
             "$CLI encrypt --password-fd -1 plain",
             "$CLI decrypt --password-fd three plain",
             "$CLI encrypt -x plain",
         }) {
        const auto run = Shell(script);
        EXPECT_EQ(run.Status, 2) << script;
        EXPECT_TRUE(run.Err.starts_with("marrowleaf-cli: ")) << script << ": " << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << script << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << script;
    }
}

TEST_F(CliProgram, WithoutTerminalOrPasswordOptionItStops)
{
    const auto run = Shell("$CLI decrypt plain");
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err,
        "marrowleaf-cli: no terminal to ask the password on (use --password-file or "
        "--password-fd); see 'marrowleaf-cli --help'\n");
    EXPECT_EQ(run.Out, "");
}

TEST_F(CliProgram, HelpAndVersion)
{
    const auto help = Shell("$CLI --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.starts_with("Usage: marrowleaf-cli encrypt")) << help.Out;
    EXPECT_EQ(Shell("$CLI encrypt -h").Out, help.Out);

    // Users who know other encryption tools learn what this one lacks.
    std::string words;
    for (const char c : help.Out)
        if (c != ' ' && c != '\n')
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    for (const char* statement : { "hard link is replaced by a new file", "no salt",
             "key is one SHA-1 digest of the password", "the same text and password always give the same line",
             "no integrity check", "a wrong password cannot be detected", "garbage" })
        EXPECT_NE(words.find(statement), std::string::npos) << statement;

    const auto version = Shell("$CLI --version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, std::string("marrowleaf-cli ") + MarrowleafVersion + "\n");
}

// Reads arrive in whatever pieces the pipe delivers; the output does not
// depend on them.
TEST_F(CliProgram, OutputDoesNotDependOnHowTheInputArrives)
{
    std::string big(700001, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile("big", big);
    const std::string expected = EncryptWithPassword("correct horse", big);
    WriteFile("big.txt", expected + "\n");
    const std::string trickle
        = "for n in 1 2 3 4 5 7 11 13 4096 65537 100003 262145; do dd bs=$n count=1 2>/dev/null; sleep 0.02; done; cat";

    auto run = Shell("(" + trickle + ") < big | $CLI encrypt --password-file pw");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == expected + "\n");

    run = Shell("(" + trickle + ") < big.txt | $CLI decrypt --password-file pw");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == big);
}

} // namespace
