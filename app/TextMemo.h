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
    // The largest text the editor takes, in bytes.
    static constexpr std::int64_t Capacity = 0x7FFFFFFF;
    // A paragraph this long wraps anywhere rather than at word boundaries:
    // Qt's search for a word boundary grows with the square of an unbroken run.
    static constexpr qsizetype LongParagraph = 10000;

    explicit TTextMemo(QWidget* parent);

    std::string ByteText() const;

    // Replaces the whole text as one step that Ctrl+Z takes back; the text
    // ends at the first zero byte. Nothing changes when the text is the same.
    // Throws "Text exceeds memo capacity" and keeps its text when the bytes
    // are more than it takes.
    void SetByteText(std::string_view bytes);
};
