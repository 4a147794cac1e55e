// SPDX-License-Identifier: BSD-2-Clause
#include "TextDecryption.h"

#include "AgeStreams.h"
#include "MLCwipe.h"

#include <utility>

namespace {

// The most characters kept while the format is not yet known: more than
// any mark takes to tell, and white space before it.
constexpr std::size_t MaxUndecidedStart = std::size_t { 64 } << 10;

// The age format's stream as a stage: what each piece releases goes to the sink.
class TAgeStage final : public TDecipherStage {
public:
    TAgeStage(std::unique_ptr<TAgeIdentity> identity, TPlainSink& sink)
        : FStream(std::move(identity))
        , FSink(sink)
    {
    }
    ~TAgeStage() override { WipeStorage(FPlain); }
    TAgeStage(const TAgeStage&) = delete;
    TAgeStage& operator=(const TAgeStage&) = delete;

    void Write(std::string_view text) override
    {
        FPlain.clear();
        FStream.Write(text, FPlain);
        FSink.Write(FPlain);
    }
    void Finish() override
    {
        FPlain.clear();
        FStream.Finish(FPlain);
        FSink.Write(FPlain);
    }

private:
    TAgeDecryptStream FStream;
    TPlainSink& FSink;
    std::string FPlain;
};

class TStringSink final : public TPlainSink {
public:
    void Write(std::string_view plain) override { Bytes.append(plain); }
    std::string Bytes;
};

} // namespace

std::unique_ptr<TAgeIdentity> MakeAgePasswordIdentity(std::string_view password)
{
    return std::make_unique<TAgePasswordIdentity>(password);
}

TTextDecryption::TTextDecryption(
    std::string_view password, TPlainSink& sink, TClassicStageOptions classic, TAgeIdentityMaker age)
    : FSink(sink)
    , FClassic(classic)
    , FAge(std::move(age))
    , FPassword(std::string(password))
{
}

void TTextDecryption::Start(TEncryptedTextKind kind)
{
    FKind = kind;
    if (kind == TEncryptedTextKind::Classic)
        FStage = MakeClassicStage(FPassword.View(), FSink, FClassic);
    else
        FStage = std::make_unique<TAgeStage>(FAge(FPassword.View()), FSink);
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
