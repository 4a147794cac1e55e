// SPDX-License-Identifier: BSD-2-Clause
// What the user waits for in the window: Encrypt and Decrypt from the button
// press until the editor shows the result, and Open of a large file; beside
// them, each step on its own so the share of each is visible.
#include "AppSetup.h"
#include "ByteDocument.h"
#include "FindDialog.h"
#include "FlatButton.h"
#include "MLCbase64.h"
#include "PasswordCommands.h"
#include "PasswordEdit.h"
#include "RowLayout.h"
#include "TextBytes.h"
#include "TextFiles.h"
#include "TextMemo.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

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

// From the button press until the editor shows the result. Beside it, in
// the same iterations so that both see the same load on the machine, the
// command alone on the same bytes: the counter "command_ms".
void Command(benchmark::State& state, bool encrypt)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string plain = PlainText(size);
    const std::string input = encrypt ? plain : EncryptWithPassword(Password, plain);
    const auto form = ShownWindow();
    double commandSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->RzMemo1->SetByteText(input);
        form->RzMemo1->ClearUndoHistory();
        UntilShown(*form);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(encrypt ? EncryptWithPassword(Password, form->RzMemo1->ByteView())
                                         : DecryptWithPassword(Password, form->RzMemo1->ByteView()));
        commandSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        (encrypt ? form->RzButton3 : form->RzButton4)->click();
        UntilShown(*form);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["command_ms"] = 1000 * commandSeconds / static_cast<double>(state.iterations());
}

void Encrypt(benchmark::State& state)
{
    Command(state, true);
}
void Decrypt(benchmark::State& state)
{
    Command(state, false);
}

// A file of prose lines to open, in a folder that lasts as long as it.
struct TLargeFile {
    QTemporaryDir Folder;
    QString Path;
    explicit TLargeFile(benchmark::State& state)
        : Path(Folder.filePath(QStringLiteral("large.txt")))
    {
        const auto size = static_cast<std::size_t>(state.range(0));
        QFile file(Path);
        const std::string plain = PlainText(size);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(plain.data(), static_cast<qint64>(size)) != static_cast<qint64>(size))
            state.SkipWithError("cannot write the file to open");
    }
};

void Open(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const TLargeFile large(state);
    const QString& path = large.Path;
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

// The editor's part of Encrypt: the result taken in as Encrypt hands it
// over (moved, not copied) and shown.
void StepSetText(benchmark::State& state)
{
    const std::string encrypted = EncryptWithPassword(Password, PlainText(static_cast<std::size_t>(state.range(0))));
    const auto form = ShownWindow();
    for (auto _ : state) {
        EmptyEditorUntimed(state, *form);
        state.PauseTiming();
        std::string result = encrypted;
        state.ResumeTiming();
        form->RzMemo1->SetByteText(std::move(result));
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

// Lines of 8 characters and CR LF, 10 bytes each: the most paragraphs a
// text of that size can hold in practice.
std::string ShortLines(std::size_t size)
{
    std::string text;
    text.reserve(size);
    while (text.size() + 10 <= size)
        text += "12345678\r\n";
    return text;
}

// A character typed near the top of a text of many short paragraphs, from
// key press to painted: the cost of an edit must not grow with the
// paragraphs behind it. The first keystroke after the text was set is
// timed apart ("first_ms"): there the editor makes room for typing once.
template <class Editor> void KeystrokeNearTop(benchmark::State& state, Editor& editor)
{
    SetText(editor, ShortLines(static_cast<std::size_t>(state.range(0))));
    Painted(editor);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&editor, Qt::Key_Down);
    Painted(editor);
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(&editor, Qt::Key_X);
    Painted(editor);
    const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        QTest::keyClick(&editor, Qt::Key_X);
        Painted(editor);
    }
    state.counters["first_ms"] = first;
}

// A key typed over a large text just selected and copied, from key press to
// painted: the moment the editor must copy what it offered on the
// clipboard, as the text under it is about to change.
template <class Editor> void TypeOverCopied(benchmark::State& state, Editor& editor)
{
    const std::string text = PlainText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SetText(editor, text);
        Painted(editor);
        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        Painted(editor);
        state.ResumeTiming();
        QTest::keyClick(&editor, Qt::Key_X);
        Painted(editor);
    }
}

// Shift+Left with the whole of a large text selected, from key press to
// painted: each change of the selection is offered as the X primary selection.
template <class Editor> void ShiftLeftInSelection(benchmark::State& state, Editor& editor)
{
    SetText(editor, PlainText(static_cast<std::size_t>(state.range(0))));
    Painted(editor);
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    Painted(editor);
    for (auto _ : state) {
        QTest::keyClick(&editor, Qt::Key_Left, Qt::ShiftModifier);
        Painted(editor);
    }
}

// The old editor's Encrypt: its text to bytes, the command, the result back
// into the editor, painted.
void EditorEncryptStock(benchmark::State& state)
{
    const std::string plain = PlainText(static_cast<std::size_t>(state.range(0)));
    const auto editor = StockEditor();
    for (auto _ : state) {
        state.PauseTiming();
        SetText(*editor, plain);
        Painted(*editor);
        state.ResumeTiming();
        const std::string bytes = BytesFromEditorText(editor->toPlainText());
        SetText(*editor, EncryptWithPassword(Password, bytes));
        Painted(*editor);
    }
}

// The old editor's Open: the file read as now, its text into the editor, painted.
void EditorOpenStock(benchmark::State& state)
{
    const TLargeFile large(state);
    const auto editor = StockEditor();
    for (auto _ : state) {
        state.PauseTiming();
        SetText(*editor, "");
        Painted(*editor);
        state.ResumeTiming();
        SetText(*editor, LoadTextFile(large.Path, TTextMemo::DefaultCapacity));
        Painted(*editor);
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

void EditorKeystrokeNearTopOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    KeystrokeNearTop(state, *editor);
}
void EditorKeystrokeNearTopStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    KeystrokeNearTop(state, *editor);
}
void EditorShiftLeftOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    ShiftLeftInSelection(state, *editor);
}
void EditorShiftLeftStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    ShiftLeftInSelection(state, *editor);
}

// ---- Rows of text that needs shaping

constexpr int ArabicRows = 5000;

// Lines of Arabic words of three to seven letters drawn at random, so that
// few words repeat: laid out cold, nearly every word is shaped.
std::string ArabicText()
{
    std::mt19937 random(5000);
    std::string text;
    for (int line = 0; line < ArabicRows; ++line) {
        for (int word = 0; word < 12; ++word) {
            for (auto letters = 3 + random() % 5; letters > 0; --letters) {
                // Beh to ghain, then feh to yeh.
                const auto n = static_cast<char16_t>(random() % 29);
                text += QString(QChar(n < 19 ? u'\u0628' + n : u'\u0641' + n - 19)).toStdString();
            }
            text += word < 11 ? " " : "\r\n";
        }
    }
    return text;
}

// The editor's row layout finding 5,000 rows of Arabic: cold, with caches of
// its own that are empty; warm, the rows forgotten but the caches kept.
void ArabicRowsLaidOut(benchmark::State& state, bool warm)
{
    TByteDocument document;
    document.Assign(ArabicText());
    const QFont font = TahomaFont(13);
    for (auto _ : state) {
        state.PauseTiming();
        auto layout = std::make_unique<TRowLayout>(document);
        layout->SetFont(font);
        layout->SetWidth(770);
        if (warm) {
            layout->MoveRows(0, ArabicRows);
            layout->SetWidth(771);
            layout->SetWidth(770);
        }
        state.ResumeTiming();
        std::ptrdiff_t moved = 0;
        layout->MoveRows(0, ArabicRows, &moved);
        if (moved != ArabicRows)
            state.SkipWithError("fewer rows than expected");
    }
}
void ArabicRowsCold(benchmark::State& state)
{
    ArabicRowsLaidOut(state, false);
}
void ArabicRowsWarm(benchmark::State& state)
{
    ArabicRowsLaidOut(state, true);
}

void EditorTypeOverCopiedOurs(benchmark::State& state)
{
    const auto editor = OurEditor();
    TypeOverCopied(state, *editor);
}
void EditorTypeOverCopiedStock(benchmark::State& state)
{
    const auto editor = StockEditor();
    TypeOverCopied(state, *editor);
}

// ---- Find and replace, beside a stock editor's find and a replace loop

constexpr char Needle[] = "a needle in the text";
// A word of one in sixteen of PlainText's.
constexpr char FrequentWord[] = "the";

// Prose whose last words are the needle.
std::string TextEndingInNeedle(std::size_t size)
{
    std::string text = PlainText(size - std::strlen(Needle));
    text += Needle;
    return text;
}

// The find dialog of the window, holding the pattern; closed unless it is to be seen.
TFindDialog& FindDialogHolding(TForm1& form, const char* pattern, const char* replacement = nullptr)
{
    auto* dialog = form.findChild<TFindDialog*>();
    replacement ? dialog->ShowReplace() : dialog->ShowFind();
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    fields.at(0)->setText(QString::fromLatin1(pattern));
    if (replacement)
        fields.at(1)->setText(QString::fromLatin1(replacement));
    else
        dialog->hide();
    return *dialog;
}

// F3 with the caret at the start, up to the match at the text's end shown.
void FindAtTheEndOurs(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto form = ShownWindow();
    form->RzMemo1->SetByteText(TextEndingInNeedle(size));
    form->RzMemo1->ClearUndoHistory();
    TFindDialog& dialog = FindDialogHolding(*form, Needle);
    for (auto _ : state) {
        state.PauseTiming();
        form->RzMemo1->SetSelection(0, 0);
        UntilShown(*form);
        state.ResumeTiming();
        dialog.FindNext(TSearchDirection::Forward);
        UntilShown(*form);
    }
    if (form->RzMemo1->AnchorPosition() != size - std::strlen(Needle))
        state.SkipWithError("the needle was not found");
}
void FindAtTheEndStock(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto editor = StockEditor();
    SetText(*editor, TextEndingInNeedle(size));
    Painted(*editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor->moveCursor(QTextCursor::Start);
        Painted(*editor);
        state.ResumeTiming();
        editor->find(QString::fromLatin1(Needle));
        Painted(*editor);
    }
    if (!editor->textCursor().hasSelection())
        state.SkipWithError("the needle was not found");
}

// Replace All of a word that is one in sixteen, up to the result shown;
// "replaced" counts the matches.
void ReplaceAllOurs(benchmark::State& state)
{
    const std::string text = PlainText(static_cast<std::size_t>(state.range(0)));
    const auto form = ShownWindow();
    TFindDialog& dialog = FindDialogHolding(*form, FrequentWord, "THE");
    for (auto _ : state) {
        state.PauseTiming();
        form->RzMemo1->SetByteText(text);
        form->RzMemo1->ClearUndoHistory();
        UntilShown(*form);
        state.ResumeTiming();
        dialog.ReplaceAll();
        UntilShown(*form);
    }
    state.counters["replaced"] = dialog.Notice().split(u' ').value(1).toDouble();
}
// The loop a program on a stock editor runs: find, insert, as one undo step.
void ReplaceAllStock(benchmark::State& state)
{
    const std::string text = PlainText(static_cast<std::size_t>(state.range(0)));
    const auto editor = StockEditor();
    double replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetText(*editor, text);
        editor->moveCursor(QTextCursor::Start);
        Painted(*editor);
        state.ResumeTiming();
        QTextCursor block = editor->textCursor();
        block.beginEditBlock();
        replaced = 0;
        while (editor->find(QString::fromLatin1(FrequentWord))) {
            editor->textCursor().insertText(QStringLiteral("THE"));
            ++replaced;
        }
        block.endEditBlock();
        Painted(*editor);
    }
    state.counters["replaced"] = replaced;
}

constexpr std::int64_t LongLine = 1400000;
constexpr std::int64_t LongerLine = 13600000;

constexpr std::int64_t KiB100 = 100 << 10;
constexpr std::int64_t MiB1 = 1 << 20;
constexpr std::int64_t MiB10 = 10 << 20;
constexpr std::int64_t MB20 = 20000000;
constexpr std::int64_t MiB100 = std::int64_t { 100 } << 20;

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark->Arg(KiB100)->Arg(MiB1);
}

BENCHMARK(Encrypt)->Apply(Sizes);
BENCHMARK(Encrypt)->Arg(MiB10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decrypt)->Apply(Sizes);
BENCHMARK(Decrypt)->Arg(MiB10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Open)->Arg(MiB10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StepToBytes)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepCommand)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepBase64)->Apply(Sizes)->Arg(MiB10);
BENCHMARK(StepSetText)->Apply(Sizes)->Arg(MiB10);

#define EDITOR_PAIR(name, arg, iterations)                                                                             \
    BENCHMARK(name##Ours)->Arg(arg)->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(name##Stock)->Arg(arg)->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime()
EDITOR_PAIR(EditorShowLine, LongLine, 3);
EDITOR_PAIR(EditorKeystroke, LongLine, 3);
EDITOR_PAIR(EditorCtrlEnd, MiB10, 2);
// The stock editor needs seconds here: once is enough.
BENCHMARK(EditorKeystrokeOurs)->Arg(LongerLine)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorKeystrokeStock)->Arg(LongerLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
EDITOR_PAIR(EditorShiftLeft, MB20, 10);
EDITOR_PAIR(EditorTypeOverCopied, MB20, 3);
// Setting the stock editor's text of 10 M paragraphs takes about 100 s and
// 6 GB: once, with a few keystrokes after it.
BENCHMARK(EditorKeystrokeNearTopOurs)->Arg(MiB100)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorKeystrokeNearTopStock)->Arg(MiB100)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorEncryptStock)->Arg(MiB10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorOpenStock)->Arg(MiB10)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArabicRowsCold)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArabicRowsWarm)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// The stock editor takes its 100 MiB in tens of seconds and gigabytes: the
// text is set once, before the timed finds.
BENCHMARK(FindAtTheEndOurs)->Arg(MiB100)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindAtTheEndStock)->Arg(MiB100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
EDITOR_PAIR(ReplaceAll, MiB10, 3);

// Collects each run's time per iteration, by "Function/argument".
class TTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            FTimes[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        for (const Run& run : runs)
            for (const auto& [counter, value] : run.counters)
                FTimes[run.run_name.function_name + "/" + run.run_name.args + ":" + counter] = value;
    }
    // The time of a run, or a negative one when it did not run.
    double Time(const std::string& name) const
    {
        const auto found = FTimes.find(name);
        return found == FTimes.end() ? -1 : found->second;
    }

private:
    std::map<std::string, double> FTimes;
};

// Resident memory in KiB from /proc rather than getrusage, whose figure in
// a child started by fork and exec includes the parent's size at the fork:
// the current figure ("VmRSS:"), or the peak ("VmHWM:") since the start or
// the last ResetPeakResident.
long ResidentKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

bool ResetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

long PeakResidentMiB()
{
    const long peak = ResidentKiB("VmHWM:");
    return peak < 0 ? -1 : peak / 1024;
}

// Peak memory of one Encrypt and one Decrypt of 10 MiB in the window.
long PeakMemoryOurs()
{
    const auto form = ShownWindow();
    form->RzMemo1->SetByteText(PlainText(MiB10));
    UntilShown(*form);
    form->RzButton3->click();
    UntilShown(*form);
    form->RzButton4->click();
    UntilShown(*form);
    return PeakResidentMiB();
}

// The same through the old editor: its text to bytes and the result back.
long PeakMemoryStock()
{
    const auto editor = StockEditor();
    SetText(*editor, PlainText(MiB10));
    Painted(*editor);
    SetText(*editor, EncryptWithPassword(Password, BytesFromEditorText(editor->toPlainText())));
    Painted(*editor);
    SetText(*editor, DecryptWithPassword(Password, BytesFromEditorText(editor->toPlainText())));
    Painted(*editor);
    return PeakResidentMiB();
}

// How far memory rises from Ctrl+A until Ctrl+C is done on a large text,
// nobody having read the clipboard yet: the peak over the resident memory
// before, in MB.
template <class Editor> double SelectAllCopyGrowth(Editor& editor)
{
    SetText(editor, PlainText(MB20));
    Painted(editor);
    QApplication::processEvents();
    const long before = ResidentKiB("VmRSS:");
    if (before < 0 || !ResetPeakResident())
        return -1;
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    Painted(editor);
    QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
    Painted(editor);
    QApplication::processEvents();
    const long peak = ResidentKiB("VmHWM:");
    return peak < 0 ? -1 : static_cast<double>(peak - before) * 1024 / 1e6;
}

// Each peak in a process of its own, so that neither counts the other's memory.
double MemoryInChild(const char* figure, const char* editor)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(figure), QString::fromLatin1(editor) });
    if (!child.waitForFinished(-1))
        return -1;
    bool ok = false;
    const double memory = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? memory : -1;
}

void PrintRow(const char* what, double ours, double stock, const char* target)
{
    if (ours < 0 || stock < 0) {
        std::printf("| %s | not run | | | %s |\n", what, target);
        return;
    }
    if (ours == 0) { // nothing to divide by: memory that did not grow
        std::printf("| %s | %.2f | %.2f | | %s |\n", what, ours, stock, target);
        return;
    }
    const double ratio = stock / ours;
    std::printf(ratio < 1 ? "| %s | %.2f | %.2f | %.2f | %s |\n" : "| %s | %.2f | %.2f | %.1f | %s |\n", what, ours,
        stock, ratio, target);
}

// The figures the editor is held to, each beside the same operation on a
// stock QPlainTextEdit set up as the old editor was (ratio stock/ours:
// above 1 ours is faster or smaller).
void PrintEditorTable(const TTimesReporter& times)
{
    const std::string line = std::to_string(LongLine);
    const std::string longer = std::to_string(LongerLine);
    const std::string mib10 = std::to_string(MiB10);
    std::printf("\nEditor beside a stock QPlainTextEdit on %s (ms unless stated; ratio stock/ours)\n\n",
        qPrintable(QGuiApplication::platformName()));
    std::printf("| figure | ours | stock | ratio | target |\n|---|---|---|---|---|\n");
    PrintRow("show a 1.4 M-character line", times.Time("EditorShowLineOurs/" + line),
        times.Time("EditorShowLineStock/" + line), "<= 20 ms");
    PrintRow("keystroke in a 1.4 M-character line", times.Time("EditorKeystrokeOurs/" + line),
        times.Time("EditorKeystrokeStock/" + line), "");
    PrintRow("keystroke in a 13.6 M-character line", times.Time("EditorKeystrokeOurs/" + longer),
        times.Time("EditorKeystrokeStock/" + longer), "<= 16 ms");
    const double encrypt = times.Time("Encrypt/" + mib10);
    PrintRow("Encrypt 10 MiB, press to painted", encrypt, times.Time("EditorEncryptStock/" + mib10), "");
    const double command = times.Time("Encrypt/" + mib10 + ":command_ms");
    if (encrypt > 0 && command > 0)
        std::printf("| Encrypt 10 MiB: the command alone, in the same iterations; share of the rest | %.2f | | %.0f %% "
                    "| <= 10 %% |\n",
            command, 100 * std::max(0.0, encrypt - command) / encrypt);
    const double editorPart = times.Time("StepSetText/" + mib10);
    if (encrypt > 0 && editorPart > 0)
        std::printf("| Encrypt 10 MiB: the editor's part alone (result taken and shown); its share | %.2f | | %.0f %% "
                    "| <= 10 %% |\n",
            editorPart, 100 * editorPart / encrypt);
    PrintRow("Open 10 MiB of 70-character lines, to painted", times.Time("Open/" + mib10),
        times.Time("EditorOpenStock/" + mib10), "<= 200 ms");
    PrintRow("Ctrl+End in 10 MiB of 70-character lines", times.Time("EditorCtrlEndOurs/" + mib10),
        times.Time("EditorCtrlEndStock/" + mib10), "<= 16 ms");
    const double cold = times.Time("ArabicRowsCold/");
    const double warm = times.Time("ArabicRowsWarm/");
    if (cold > 0 && warm > 0)
        std::printf(
            "| lay out 5,000 rows of Arabic: warm (ours), cold (peer); ratio cold/warm | %.2f | %.2f | %.1f | >= 10 "
            "|\n",
            warm, cold, cold / warm);
    std::fflush(stdout);
    PrintRow("peak memory, Encrypt then Decrypt of 10 MiB (MiB)", MemoryInChild("--peak-memory", "ours"),
        MemoryInChild("--peak-memory", "stock"), "<= 120 MiB");
    const std::string mib100 = std::to_string(MiB100);
    const std::string nearTop = "EditorKeystrokeNearTop";
    PrintRow("keystroke near the top of 100 MiB of 10-byte lines", times.Time(nearTop + "Ours/" + mib100),
        times.Time(nearTop + "Stock/" + mib100), "<= 16 ms");
    PrintRow("the same, first keystroke after the text was set", times.Time(nearTop + "Ours/" + mib100 + ":first_ms"),
        times.Time(nearTop + "Stock/" + mib100 + ":first_ms"), "");
    const std::string mb20 = std::to_string(MB20);
    PrintRow("Shift+Left with 20 MB selected", times.Time("EditorShiftLeftOurs/" + mb20),
        times.Time("EditorShiftLeftStock/" + mb20), "<= 16 ms");
    PrintRow("a key typed over 20 MB just copied (the copy made then)", times.Time("EditorTypeOverCopiedOurs/" + mb20),
        times.Time("EditorTypeOverCopiedStock/" + mb20), "");
    std::fflush(stdout);
    PrintRow("memory growth, Ctrl+A then Ctrl+C of 20 MB (MB)", MemoryInChild("--select-copy-growth", "ours"),
        MemoryInChild("--select-copy-growth", "stock"), "<= 25 MB");
    PrintRow("F3 from the start to the match at the end of 100 MiB, to painted",
        times.Time("FindAtTheEndOurs/" + mib100), times.Time("FindAtTheEndStock/" + mib100), "<= 200 ms");
    PrintRow("Replace All of a word one in sixteen in 10 MiB, to painted", times.Time("ReplaceAllOurs/" + mib10),
        times.Time("ReplaceAllStock/" + mib10), "ratio >= 10");
    const double replacedOurs = times.Time("ReplaceAllOurs/" + mib10 + ":replaced");
    const double replacedStock = times.Time("ReplaceAllStock/" + mib10 + ":replaced");
    if (replacedOurs >= 0 && replacedStock >= 0)
        std::printf("| Replace All: matches replaced | %.0f | %.0f | | the same |\n", replacedOurs, replacedStock);
}

} // namespace

int main(int argc, char** argv)
{
    const bool peakMemory = argc > 2 && std::strcmp(argv[1], "--peak-memory") == 0;
    const bool copyGrowth = argc > 2 && std::strcmp(argv[1], "--select-copy-growth") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication(application);
    if (peakMemory) {
        std::printf("%ld\n", std::strcmp(argv[2], "stock") == 0 ? PeakMemoryStock() : PeakMemoryOurs());
        return 0;
    }
    if (copyGrowth) {
        const bool stock = std::strcmp(argv[2], "stock") == 0;
        std::printf("%.1f\n", stock ? SelectAllCopyGrowth(*StockEditor()) : SelectAllCopyGrowth(*OurEditor()));
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintEditorTable(reporter);
    return 0;
}
