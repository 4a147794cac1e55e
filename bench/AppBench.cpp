// What the user waits for in the window: Encrypt and Decrypt from the button
// press until the editor shows the result, and Open of a large file; beside
// them, each step on its own so the share of each is visible.
#include "AppSetup.h"
#include "FlatButton.h"
#include "MLCbase64.h"
#include "PasswordCommands.h"
#include "PasswordEdit.h"
#include "TextBytes.h"
#include "TextMemo.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr char Password[] = "a benchmark password";

// Prose in lines of about 70 characters, as the editor usually holds it.
std::string PlainText(std::size_t size)
{
    static constexpr const char* Words[] = { "marrow", "leaf", "text", "pad", "turns", "the", "editor", "into", "one",
        "line", "of", "password", "protected", "base64", "and", "back" };
    std::string text;
    text.reserve(size + 16);
    std::size_t column = 0;
    for (std::size_t i = 0; text.size() < size; ++i) {
        const char* word = Words[(i * 7 + i / 16) % std::size(Words)];
        text += word;
        column += std::strlen(word);
        if (column > 64) {
            text += "\r\n";
            column = 0;
        } else {
            text += ' ';
            ++column;
        }
    }
    text.resize(size);
    return text;
}

// The window as the user has it, with the password typed in.
std::unique_ptr<TForm1> ShownWindow()
{
    auto form = std::make_unique<TForm1>();
    form->RzEdit1->setText(QString::fromLatin1(Password));
    form->show();
    QApplication::processEvents();
    return form;
}

// Until the editor has laid out and painted what it shows.
void UntilShown(TForm1& form)
{
    form.RzMemo1->viewport()->repaint();
    QApplication::processEvents();
}

// Empties the editor and its undo history outside the timed part.
void EmptyEditorUntimed(benchmark::State& state, TForm1& form)
{
    state.PauseTiming();
    form.RzMemo1->SetByteText("");
    form.RzMemo1->ClearUndoHistory();
    UntilShown(form);
    state.ResumeTiming();
}

void Command(benchmark::State& state, bool encrypt)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string plain = PlainText(size);
    const std::string input = encrypt ? plain : EncryptWithPassword(Password, plain);
    const auto form = ShownWindow();
    for (auto _ : state) {
        state.PauseTiming();
        form->RzMemo1->SetByteText(input);
        form->RzMemo1->ClearUndoHistory();
        UntilShown(*form);
        state.ResumeTiming();
        (encrypt ? form->RzButton3 : form->RzButton4)->click();
        UntilShown(*form);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Encrypt(benchmark::State& state)
{
    Command(state, true);
}
void Decrypt(benchmark::State& state)
{
    Command(state, false);
}

void Open(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        const std::string plain = PlainText(size);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(plain.data(), static_cast<qint64>(size)) != static_cast<qint64>(size))
            state.SkipWithError("cannot write the file to open");
    }
    const auto form = ShownWindow();
    form->RzOpenDialog1.SetChooser([&](QWidget*, const TFileDialog&) { return std::optional(path); });
    for (auto _ : state) {
        EmptyEditorUntimed(state, *form);
        form->RzButton1->click();
        UntilShown(*form);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// ---- The steps of Encrypt, one at a time

void StepToBytes(benchmark::State& state)
{
    const QString text = EditorTextFromBytes(PlainText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(BytesFromEditorText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// Cipher and Base64 together; Base64 alone is the next step.
void StepCommand(benchmark::State& state)
{
    const std::string plain = PlainText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptWithPassword(Password, plain));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

void StepBase64(benchmark::State& state)
{
    const std::string bytes = PlainText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64EncodeText(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

void StepSetText(benchmark::State& state)
{
    const std::string encrypted = EncryptWithPassword(Password, PlainText(static_cast<std::size_t>(state.range(0))));
    const auto form = ShownWindow();
    for (auto _ : state) {
        EmptyEditorUntimed(state, *form);
        form->RzMemo1->SetByteText(encrypted);
        UntilShown(*form);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// ---- The editor beside a stock QPlainTextEdit set up as the old editor was

// One line of Base64, as an encrypted text is.
std::string EncryptedLine(std::size_t characters)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string line(characters, 'A');
    for (std::size_t i = 0; i < characters; ++i)
        line[i] = Alphabet[(i * 7919 + i / 64) % 64];
    return line;
}

// The old editor: a QPlainTextEdit wrapping at the widget's width, anywhere in
// a long paragraph, in the editor's font and size.
std::unique_ptr<QPlainTextEdit> StockEditor()
{
    auto stock = std::make_unique<QPlainTextEdit>();
    stock->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    stock->setWordWrapMode(QTextOption::WrapAnywhere);
    stock->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stock->setFont(TahomaFont(13));
    stock->resize(778, 587);
    stock->show();
    QApplication::processEvents();
    return stock;
}

std::unique_ptr<TTextMemo> OurEditor()
{
    auto memo = std::make_unique<TTextMemo>(nullptr);
    memo->setFont(TahomaFont(13));
    memo->resize(778, 587);
    memo->show();
    QApplication::processEvents();
    return memo;
}

void Painted(QAbstractScrollArea& editor)
{
    editor.viewport()->repaint();
    QApplication::processEvents();
}

void SetText(QPlainTextEdit& stock, const std::string& bytes)
{
    stock.setPlainText(EditorTextFromBytes(bytes));
}
void SetText(TTextMemo& memo, const std::string& bytes)
{
    memo.SetByteText(bytes);
    memo.ClearUndoHistory();
}

template <class Editor> void ShowLine(benchmark::State& state, Editor& editor)
{
    const std::string line = EncryptedLine(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SetText(editor, "");
        Painted(editor);
        state.ResumeTiming();
        SetText(editor, line);
        Painted(editor);
    }
}

// A character typed in the middle of the line, from key press to painted.
template <class Editor> void Keystroke(benchmark::State& state, Editor& editor)
{
    const std::string line = EncryptedLine(static_cast<std::size_t>(state.range(0)));
    SetText(editor, line);
    Painted(editor);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&editor, Qt::Key_PageDown);
    for (auto _ : state) {
        QTest::keyClick(&editor, Qt::Key_X);
        Painted(editor);
    }
}

// Ctrl+End in a large text of short lines, from key press to painted.
template <class Editor> void CtrlEnd(benchmark::State& state, Editor& editor)
{
    const std::string text = PlainText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SetText(editor, text);
        Painted(editor);
        state.ResumeTiming();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        Painted(editor);
    }
}

void EditorShowLineOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    ShowLine(state, *editor);
}
void EditorShowLineStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    ShowLine(state, *editor);
}
void EditorKeystrokeOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    Keystroke(state, *editor);
}
void EditorKeystrokeStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    Keystroke(state, *editor);
}
void EditorCtrlEndOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    CtrlEnd(state, *editor);
}
void EditorCtrlEndStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    CtrlEnd(state, *editor);
}

constexpr std::int64_t LongLine = 1400000;
constexpr std::int64_t LongerLine = 13600000;

constexpr std::int64_t KiB100 = 100 << 10;
constexpr std::int64_t MiB1 = 1 << 20;
constexpr std::int64_t MiB10 = 10 << 20;

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark->Arg(KiB100)->Arg(MiB1);
}

BENCHMARK(Encrypt)->Apply(Sizes);
BENCHMARK(Encrypt)->Arg(MiB10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decrypt)->Apply(Sizes);
BENCHMARK(Decrypt)->Arg(MiB10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Open)->Arg(MiB10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StepToBytes)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepCommand)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepBase64)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepSetText)->Apply(Sizes);

#define EDITOR_PAIR(name, arg, iterations)                                                                             \
    BENCHMARK(name##Ours)->Arg(arg)->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(name##Stock)->Arg(arg)->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime()
EDITOR_PAIR(EditorShowLine, LongLine, 3);
EDITOR_PAIR(EditorKeystroke, LongLine, 3);
EDITOR_PAIR(EditorCtrlEnd, MiB10, 2);
// The stock editor would need seconds per keystroke here; ours alone.
BENCHMARK(EditorKeystrokeOurs)->Arg(LongerLine)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects each run's time per iteration and prints ours beside the stock
// editor's as a ratio (above 1 ours is faster).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            FTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nEditor beside a stock QPlainTextEdit (ms, ratio stock/ours):\n");
        for (const auto& [name, ours] : FTimes) {
            const std::size_t at = name.find("Ours");
            if (at == std::string::npos)
                continue;
            std::string stockName = name;
            stockName.replace(at, 4, "Stock");
            const auto stock = FTimes.find(stockName);
            if (stock == FTimes.end())
                std::printf("  %-40s ours %9.2f\n", name.c_str(), ours);
            else
                std::printf("  %-40s ours %9.2f  stock %9.2f  ratio %7.1f\n", name.c_str(), ours, stock->second,
                    stock->second / ours);
        }
    }

private:
    std::map<std::string, double> FTimes;
};

// Peak memory of one Encrypt and one Decrypt of 10 MiB, in a process of its own.
int MeasurePeakMemory()
{
    const auto form = ShownWindow();
    form->RzMemo1->SetByteText(PlainText(MiB10));
    UntilShown(*form);
    form->RzButton3->click();
    UntilShown(*form);
    form->RzButton4->click();
    UntilShown(*form);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Peak memory, Encrypt then Decrypt of 10 MiB in the window: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool peakMemory = argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication(application);
    if (peakMemory)
        return MeasurePeakMemory();

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    return QProcess::execute(QCoreApplication::applicationFilePath(), { QStringLiteral("--peak-memory") });
}
