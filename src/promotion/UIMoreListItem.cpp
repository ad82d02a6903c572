/*
 * Fills one row of the more-games list from a reward board entry and carries out its button.
 * Create makes the row from its template and Awake keeps the template's picture; ShowState then
 * puts an entry into the icon, texts and button art, and can be repeated for another entry or a
 * changed state. OnClick reads the entry's state afresh: an app not installed leads to its store
 * page, while an installed one broadcasts the download reward, is marked on the board and loses
 * its row.
 */
#include "promotion/UIMoreListItem.h"

#include "monetisation/AdRewardBoard.h"
#include "monetisation/AdSdk.h"
#include "promotion/CatalogueText.h"
#include "promotion/SelfAd.h"
#include "promotion/UIMore.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "common/Utils.h"
#include "data/GameSaveData.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Image.h"
#include "engine/render/RawImage.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"

namespace bb {

void UIMoreListItem::BindFields(FieldBinder& b)
{
    b.Bind("mBtn", mBtn);
    b.Bind("mImg", mImg);
    b.Bind("mTitle", mTitle);
    b.Bind("mDesc", mDesc);
    b.Bind("mRewardDownload", mRewardDownload);
    b.Bind("mRewardColect", mRewardColect);
    b.Bind("mBtnDownload", mBtnDownload);
    b.Bind("mBtnCollect", mBtnCollect);
}

void UIMoreListItem::Awake()
{
    // Kept before ShowState can replace the picture, so a row later given an entry without an icon
    // can go back to it.
    if (const RawImage* image = mImg.Get())
        mTemplateIcon = image->GetTexture();
}

UIMoreListItem* UIMoreListItem::Create(GameObject* parent)
{
    GameObject* object = Templates::Instantiate(kTemplate, parent);
    if (object == nullptr) {
        Log::Error("UIMoreListItem: no template '{}'", kTemplate);
        return nullptr;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    UIMoreListItem* item = object->GetComponent<UIMoreListItem>();
    if (item == nullptr) {
        Log::Error("UIMoreListItem: template '{}' has no UIMoreListItem", kTemplate);
        // An object without the component could not be filled as a row, so it is destroyed and the
        // caller gets null.
        GameObject::Destroy(object);
    }
    return item;
}

int UIMoreListItem::GetPriority() const { return mRewardsave ? mRewardsave->reward : 0; }

// Sends the entry already held through ShowState again; the parameter is a copy of the shared
// pointer, so moving it into the same field loses nothing.
void UIMoreListItem::RefreshState() { ShowState(mRewardsave); }

void UIMoreListItem::ShowState(std::shared_ptr<AdRewardSave> rewardsave)
{
    ++mShowStates;
    mRewardsave = std::move(rewardsave);
    if (!mRewardsave)
        return;
    const AdRewardSave& entry = *mRewardsave;
    if (RawImage* image = mImg.Get()) {
        if (entry.icon.empty()) {
            // A row that showed another app keeps no trace of its icon.
            image->SetTexture(mTemplateIcon);
            mShownIcon.clear();
        } else if (entry.icon != mShownIcon && IsActiveAndEnabled()) {
            // The path is noted only when the routine can start: an inactive row tries again at
            // its next ShowState, while refreshes with the same icon do not start another load.
            mShownIcon = entry.icon;
            StartRoutine(Utils::SetTexture(mImg, entry.icon));
        }
    }
    // A collected entry also counts as installed here and shows the collect art; OnClick returns
    // early for it.
    const bool installed = entry.state != APP_STATE_NOT_INTALL;
    if (Button* button = mBtn.Get()) {
        // Each refresh wires the button anew; with the old listeners left in, a row refreshed
        // three times would run OnClick three times per click.
        button->onClick.RemoveAllListeners();
        const Ref<UIMoreListItem> self(this);
        button->onClick.AddListener(
            [self] {
                if (UIMoreListItem* item = self.Get())
                    item->OnClick();
            },
            installed ? CollectAction(entry.appId) : DownloadAction(entry.appId));
        // The pressed look goes to the art that is showing.
        GameObject* art = installed ? mBtnCollect.Get() : mBtnDownload.Get();
        if (Image* look = art ? art->GetComponent<Image>() : nullptr)
            button->SetTargetGraphic(look);
    }
    // The stored board passed through a file the player can reach: its texts are made plain again.
    if (Text* title = mTitle.Get())
        title->SetText(CatalogueText::PlainText(entry.title, SelfAd::kMaxTitleChars));
    if (Text* desc = mDesc.Get())
        desc->SetText(CatalogueText::PlainText(entry.desc, SelfAd::kMaxDescChars));
    const AdSdk* sdk = AdSdk::Instance();
    // A reward of 5 reads "+5"; without the ad manager both labels read "+0".
    const std::string reward = "+" + std::to_string(sdk ? sdk->GetDownloadRewardNum() : 0);
    if (Text* label = mRewardDownload.Get())
        label->SetText(reward);
    if (Text* label = mRewardColect.Get())
        label->SetText(reward);
    if (GameObject* download = mBtnDownload.Get())
        download->SetActive(!installed);
    if (GameObject* collect = mBtnCollect.Get())
        collect->SetActive(installed);
}

void UIMoreListItem::OnClick()
{
    if (!mRewardsave)
        return;
    // A second owner of the entry: its appId is still needed for the report after the row has been
    // removed and destroyed.
    const std::shared_ptr<AdRewardSave> entry = mRewardsave;
    AdRewardBoard* board = AdRewardBoard::Instance();
    AdSdk* sdk = AdSdk::Instance();
    if (entry->state == APP_STATE_NOT_INTALL) {
        if (board != nullptr)
            board->OpenMarket(entry->appId, entry->url);
        if (sdk != nullptr)
            sdk->UmengOnEvent("UmengMorePlayNowEvent", entry->appId);
        return;
    }
    if (entry->state == APP_STATE_REWARED)
        return; // collected already (a row shown before the collect went through elsewhere)
    {
        // The coins and the entry's collected mark are stored together: a run killed between
        // the two saves neither pays this download twice nor loses it.
        const GameSaveData::Transaction paid;
        MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE);
        if (board != nullptr)
            board->SetRewardGot(entry->appId);
    }
    // The row leaves the list before it is destroyed, so the list is not left holding a dead row.
    if (UIControl* control = UIControl::gUIControl.Get())
        if (UIMore* more = control->uiMore.Get())
            more->RemoveItem(this);
    GameObject::Destroy(GetGameObject());
    if (sdk != nullptr)
        sdk->UmengOnEvent("UmengMoreGetGiftEvent", entry->appId);
}

} // namespace bb
