// SPDX-License-Identifier: BSD-2-Clause
#include "TextDecryption.h"

#include "AgeStreams.h"
#include "MLCwipe.h"
#include "PasswordStream.h"

#include <utility>

namespace {

// The most characters kept while the format is not yet known: more than
// any mark takes to tell, and white space before it.
constexpr std::size_t MaxUndecidedStart = std::size_t { 64 } << 10;

// A format's stream as a stage: what each piece releases goes to the sink.
template <class TStream> class TStreamStage final : public TDecipherStage {
public:
    // What the stream is made from: a password, or an age identity.
    template <class TKey>
    TStreamStage(TKey&& key, TPlainSink& sink)
        : FStream(std::forward<TKey>(key))
        , FSink(sink)
    {
    }
    ~TStreamStage() override { WipeStorage(FPlain); }
    TStreamStage(const TStreamStage&) = delete;
    TStreamStage& operator=(const TStreamStage&) = delete;

    void Write(std::string_view text) override
    {
        FPlain.clear();
        FStream.Write(text, FPlain);
        FSink.Write(FPlain);
    }
    void Finish() override
    {
        // The classic line has nothing left at the end; an age text its last chunk.
        if constexpr (requires { FStream.Finish(FPlain); }) {
            FPlain.clear();
            FStream.Finish(FPlain);
            FSink.Write(FPlain);
        }
    }

private:
    TStream FStream;
    TPlainSink& FSink;
    std::string FPlain;
};

class TStringSink final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

} // namespace

std::unique_ptr<TDecipherStage> MakeLenientClassicStage(std::string_view password, TPlainSink& sink)
{
    return std::make_unique<TStreamStage<TPasswordDecryptStream>>(password, sink);
}

std::unique_ptr<TAgeIdentity> MakeAgePasswordIdentity(std::string_view password)
{
    return std::make_unique<TAgePasswordIdentity>(password);
}

TTextDecryption::TTextDecryption(
    std::string_view password, TPlainSink& sink, TClassicStageMaker classic, TAgeIdentityMaker age)
    : FSink(sink)
    , FClassic(std::move(classic))
    , FAge(std::move(age))
    , FPassword(std::string(password))
{
}

void TTextDecryption::Start(TEncryptedTextKind kind)
{
    FKind = kind;
    if (kind == TEncryptedTextKind::Classic)
        FStage = FClassic(FPassword.View(), FSink);
    else
        FStage = std::make_unique<TStreamStage<TAgeDecryptStream>>(FAge(FPassword.View()), FSink);
    FPassword.Clear();
}

void TTextDecryption::Write(std::string_view text)
{
    if (FStage) {
        FStage->Write(text);
        return;
    }
    // Most often the first piece tells the format, and goes on as it came.
    const bool first = FStart.empty();
    if (!first)
        FStart.append(text);
    const std::string_view start = first ? text : std::string_view(FStart);
    const auto kind = DetectEncryptedText(start, false);
    if (!kind && start.size() < MaxUndecidedStart) {
        if (first)
            FStart.assign(text);
        return;
    }
    // Past the limit it is white space and no mark: the classic line's stage judges it.
    Start(kind.value_or(TEncryptedTextKind::Classic));
    FStage->Write(start);
    FStart.clear();
}

void TTextDecryption::Finish()
{
    if (!FStage) {
        const std::string start = std::move(FStart);
        FStart.clear();
        Start(DetectEncryptedText(start, true).value_or(TEncryptedTextKind::Classic));
        FStage->Write(start);
    }
    FStage->Finish();
}

TDecryptedText DecryptText(std::string_view password, std::string_view text)
{
    TStringSink sink;
    TTextDecryption decryption(password, sink);
    decryption.Write(text);
    decryption.Finish();
    return { std::move(sink.Bytes), *decryption.Kind() };
}
