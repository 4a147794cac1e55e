#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <string>
#include <string_view>

// The multi-line editor: wraps long lines at its right edge, scrolls only
// vertically, and moves the focus on Tab. Its text crosses to the rest of the
// program as a byte string (see TextBytes.h).
class TTextMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // The largest text the editor takes, in bytes. Qt lays out a paragraph as
    // a whole, at about 42 bytes of memory per byte of text, and an encrypted
    // text is one paragraph: 16 MiB of it take about 700 MB and 20 seconds to
    // show, which a machine with a few GB bears; much more would not.
    static constexpr std::int64_t DefaultCapacity = std::int64_t { 16 } << 20;
    // A paragraph this long wraps anywhere rather than at word boundaries:
    // Qt's search for a word boundary grows with the square of an unbroken run.
    static constexpr qsizetype LongParagraph = 10000;

    explicit TTextMemo(QWidget* parent);

    std::int64_t Capacity() const noexcept { return FCapacity; }
    void SetCapacity(std::int64_t bytes) noexcept { FCapacity = bytes; }

    std::string ByteText() const;

    // Replaces the whole text as one step that Ctrl+Z takes back; the text
    // ends at the first zero byte. Nothing changes when the text is the same.
    // Throws "Text exceeds memo capacity" and keeps its text when the bytes
    // are more than it takes.
    void SetByteText(std::string_view bytes);

protected:
    // A paste or a drop is one more way a large text arrives at once; beyond
    // the capacity it is refused with the same message.
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::int64_t FCapacity = DefaultCapacity;
};
