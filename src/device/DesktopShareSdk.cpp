/*
 * Runs one share at a time through a sheet and passes its outcome to the caller's handler.
 * ShareLink checks the request, opens the sheet and parks the handler in mDone; Send or Cancel
 * then records the answer through Finish, which closes the sheet, and OnSheetGone finally calls
 * the handler. Requests refused before that point are answered through DeliverLater. A set mDone
 * is what marks a share as in progress, so it must stay set from opening until the sheet has gone.
 */
#include "device/DesktopShareSdk.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/WebAddress.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace bb {

namespace {

constexpr size_t kMaxUrl = 2048;

// The dots count towards the limit: a 30-byte text with limit 22 keeps 19 bytes plus "...". The
// limit must be at least 3, or the unsigned subtraction wraps.
std::string Shortened(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    return text.substr(0, limit - 3) + "...";
}

// Printable ASCII only, for the sheet's labels.
std::string Printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return out;
}

// A null root or a missing label costs a log line and nothing else, so the rest of the sheet is
// still filled in.
void SetLabel(GameObject* root, const char* path, const std::string& text)
{
    GameObject* node = root ? root->Find(path) : nullptr;
    if (Text* label = node ? node->GetComponent<Text>() : nullptr)
        label->SetText(text);
    else
        Log::Warn("DesktopShareSdk: the share sheet has no label at {}", path);
}

Button* ButtonAt(GameObject* root, const char* path)
{
    GameObject* node = root ? root->Find(path) : nullptr;
    return node ? node->GetComponent<Button>() : nullptr;
}

} // namespace

DesktopShareSdk::DesktopShareSdk(std::string failWith)
    : mFailWith(std::move(failWith)),
      mSheet("DesktopShareSdk", {.back = [this] { Cancel(); }, .gone = [this] { OnSheetGone(); }})
{
}

DesktopShareSdk::~DesktopShareSdk() = default;

void DesktopShareSdk::Initialize()
{
    if (mInitialized)
        return;
    mInitialized = true;
    Log::Info("DesktopShareSdk: initialised with the default settings{}",
              mFailWith.empty() ? "" : "; every share fails (--share-error)");
}

std::string DesktopShareSdk::SiteOf(const std::string& url)
{
    // The host as the address check reads it: never a user name or password, never the port.
    const std::optional<WebAddressParts> parts = ParseWebAddress(url, kMaxUrl);
    return parts ? parts->host : std::string();
}

bool DesktopShareSdk::IsShareableUrl(const std::string& url)
{
    return IsWebAddress(url, kMaxUrl);
}

void DesktopShareSdk::ShareLink(const LinkContent& content, ResultHandler done)
{
    // An empty handler is replaced by one that does nothing. Otherwise mDone would be empty while
    // the sheet is open, and Send and Cancel, which test it, would ignore every press.
    if (!done)
        done = [](const Result&) {};
    if (!mInitialized) {
        Log::Warn("DesktopShareSdk: share asked for before the SDK was initialised");
        DeliverLater(std::move(done), {.error = "the share SDK is not initialised", .cancelled = false});
        return;
    }
    // mDone is cleared only in OnSheetGone, so a share is also refused after Share or Cancel was
    // pressed, as long as the sheet has not gone.
    if (mDone) {
        Log::Warn("DesktopShareSdk: a share is in progress already; this one is refused");
        DeliverLater(std::move(done), {.error = "a share is in progress already", .cancelled = false});
        return;
    }
    if (!IsShareableUrl(content.contentUrl)) {
        Log::Warn("DesktopShareSdk: refused to share {}: not an http or https address",
                  Log::Quote(content.contentUrl));
        DeliverLater(std::move(done), {.error = "the link is not an http or https address", .cancelled = false});
        return;
    }
    GameObject* root = mSheet.Open(kTemplate);
    Button* share = ButtonAt(root, "Sheet/ShareButton");
    Button* cancel = ButtonAt(root, "Sheet/CancelButton");
    // Both buttons are required before anything is stored. As mDone is still empty here, closing
    // the sheet cannot answer the caller through OnSheetGone, and the one answer comes from
    // DeliverLater.
    if (!root || !share || !cancel) {
        Log::Error("DesktopShareSdk: the share sheet cannot show; the share of {} fails", content.contentUrl);
        mSheet.Close();
        DeliverLater(std::move(done), {.error = "the share sheet cannot show", .cancelled = false});
        return;
    }
    share->onClick.AddListener([this] { Send(); }, kShareAction);
    cancel->onClick.AddListener([this] { Cancel(); }, kCancelAction);
    // The content has to be stored before Refresh, which fills the labels from mContent.
    mContent = content;
    mDone = std::move(done);
    mResult.reset();
    Refresh();
    Log::Info("DesktopShareSdk: the share sheet is open with {}", content.contentUrl);
}

void DesktopShareSdk::Refresh()
{
    GameObject* root = mSheet.GetRoot();
    if (!root)
        return;
    const std::string site = Printable(SiteOf(mContent.contentUrl));
    SetLabel(root, "Sheet/Site", Shortened(site, 22));
    const std::string name = site.rfind("www.", 0) == 0 && site.size() > 4 ? site.substr(4) : site;
    SetLabel(root, "Sheet/AppTile/Initial",
             name.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))));
    SetLabel(root, "Sheet/Caption", "Post this link to your timeline");
    SetLabel(root, "Sheet/Link", Shortened(Printable(mContent.contentUrl), 120));
    // Builds one line from three parts: the title "Hi" with no description but a picture reads
    // "Title: Hi, no description, a picture".
    std::string details = mContent.title.empty() ? "No title" : "Title: " + Shortened(Printable(mContent.title), 40);
    details += mContent.description.empty() ? ", no description" : ", " + Shortened(Printable(mContent.description), 40);
    details += mContent.imageUrl.empty() ? ", no picture" : ", a picture";
    SetLabel(root, "Sheet/Details", details);
    if (!mFailWith.empty())
        SetLabel(root, "Sheet/Note", "Emulated share sheet: this phone's shares fail (" + Shortened(Printable(mFailWith), 30) + ")");
}

void DesktopShareSdk::Send()
{
    // Input scripts and other code can call this directly, so a press without a share in progress
    // is ignored and not counted.
    if (!mSheet.IsOpen() || !mDone)
        return;
    ++mSent;
    if (!mFailWith.empty()) {
        Log::Info("DesktopShareSdk: sharing {} failed: {}", mContent.contentUrl, mFailWith);
        Finish({.error = mFailWith, .cancelled = false});
    } else {
        Log::Info("DesktopShareSdk: shared {}", mContent.contentUrl);
        Finish({});
    }
}

void DesktopShareSdk::Cancel()
{
    if (!mSheet.IsOpen() || !mDone)
        return;
    Log::Info("DesktopShareSdk: the share of {} was cancelled", mContent.contentUrl);
    Finish({.error = {}, .cancelled = true});
}

// Only records the answer and closes the sheet. The result is stored before Close, so OnSheetGone
// finds it however soon it runs.
void DesktopShareSdk::Finish(Result result)
{
    if (mResult)
        return; // the first answer counts
    mResult = std::move(result);
    mSheet.Close();
}

void DesktopShareSdk::OnSheetGone()
{
    // Both members are emptied before the handler runs, so the handler may call ShareLink again
    // without being refused. The explicit resets are needed: a moved-from std::function has an
    // unspecified state, and a moved-from optional still holds a value.
    ResultHandler done = std::move(mDone);
    mDone = nullptr;
    std::optional<Result> result = std::move(mResult);
    mResult.reset();
    if (!done)
        return;
    // The sheet went without an answer (its objects were taken away): a cancel, as on a phone
    // whose share screen was dismissed.
    done(result ? *result : Result{.error = {}, .cancelled = true});
}

void DesktopShareSdk::DeliverLater(ResultHandler done, Result result)
{
    // Without an engine there is no later frame to wait for, so the handler runs before ShareLink
    // returns.
    if (!Engine::Exists()) {
        done(result);
        return;
    }
    Engine& engine = Engine::Current();
    // The service must remove itself, but its id is known only once AddService has returned; the
    // shared pointer lets the lambda read it later. The once flag keeps a repeated call from
    // answering twice. The lambda does not capture this, so it does not depend on the SDK object
    // still existing.
    auto id = std::make_shared<Engine::ServiceId>(0);
    auto once = std::make_shared<bool>(false);
    *id = engine.AddService(FramePhase::Foreground, [id, once, done = std::move(done), result] {
        if (*once)
            return;
        *once = true;
        Engine::Current().RemoveService(*id);
        done(result);
    });
}

} // namespace bb
