/*
 * Records what dialogs do during a test and gives tests an engine scene to run them in. The dialog
 * subclasses pass their hook calls to Note, which appends them to the journal of the running
 * fixture through one shared pointer. DialogFixture sets that pointer in its constructor and
 * clears it in its destructor, so hooks that run outside a fixture's life write nothing. A test
 * builds dialogs with Make or MakePopup, steps frames, and then asks the journal for order, count
 * or timing.
 */
#pragma once

#include "ui/TopDialogHolder.h"
#include "ui/UIDialog.h"
#include "ui/UIFloatDialog.h"

#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/tween/TweenAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bb::test {

// What the dialogs under test did, in order, with the frame it happened in.
struct DialogJournal {
    // `frame` and `time` are read when the note is made. Entries made in the same frame are told
    // apart by their place in the vector.
    struct Entry {
        std::string what;
        uint64_t frame;
        double time;
    };
    std::vector<Entry> entries;
    void Add(const std::string& what) { entries.push_back({what, Time::FrameCount(), Time::Now()}); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.what);
        return out;
    }
    // The first entry with exactly this text, or null when there is none. The pointer goes into
    // `entries`, so a later Add may leave it dangling; read what you need before stepping more
    // frames.
    const Entry* Find(const std::string& what) const
    {
        for (const Entry& e : entries)
            if (e.what == what)
                return &e;
        return nullptr;
    }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.what == what ? 1 : 0;
        return n;
    }
};

// Null while no fixture is alive. It returns a reference so that the fixture can assign it, and
// because the function is inline, source files that include this header share the one pointer.
inline DialogJournal*& Journal()
{
    static DialogJournal* journal = nullptr;
    return journal;
}
inline void Note(const std::string& what)
{
    if (Journal())
        Journal()->Add(what);
}

// Dialogs that write their hooks into the journal under their node's name.
class JournalDialog : public UIDialog {
    BB_COMPONENT(JournalDialog)
public:
    // These three hooks only write a note and do not call the base. For a node named "A" this one
    // writes "A.BeforeShow".
    void BeforeShow() override { Note(Name() + ".BeforeShow"); }
    void AfterShow() override { Note(Name() + ".AfterShow"); }
    void AfterClose() override { Note(Name() + ".AfterClose"); }
    void DoClose() override
    {
        // Noted before the base runs, so this entry precedes whatever closing leads to, such as an
        // AfterClose within the same call.
        Note(Name() + ".DoClose");
        UIDialog::DoClose();
    }
    std::string Name() const { return GetGameObject()->GetName(); }
};

class JournalFloatDialog : public UIFloatDialog {
    BB_COMPONENT(JournalFloatDialog)
public:
    void BeforeShow() override { Note(Name() + ".BeforeShow"); }
    void AfterShow() override { Note(Name() + ".AfterShow"); }
    void AfterClose() override { Note(Name() + ".AfterClose"); }
    void DoClose() override
    {
        Note(Name() + ".DoClose");
        UIDialog::DoClose();
    }
    std::string Name() const { return GetGameObject()->GetName(); }
};

// Stands in for the UI controller: it holds the current top dialog.
class TestTopHolder : public Component, public TopDialogHolder {
    BB_COMPONENT(TestTopHolder)
public:
    UIDialog* GetCurrentTopDialog() const override { return top.Get(); }
    // Kept as a Ref rather than the raw pointer passed in; null clears the top.
    void SetCurrentTopDialog(UIDialog* dialog) override { top = Ref<UIDialog>(dialog); }
    void Awake() override { TopDialogHolder::Install(this); }
    void OnDestroy() override { TopDialogHolder::Uninstall(this); }
    Ref<UIDialog> top;
};

// A phone as far as the back key is concerned.
class BackKeyPhone : public Activity {
public:
    std::string PackageId() const override { return "com.bounceback.test"; }
    std::string DisplayName() const override { return "Test"; }
    std::vector<std::string> InstalledPackages() const override { return {}; }
    bool MoveTaskToBack() override { return true; }
    bool OpenUrl(const std::string&) override { return true; }
};

// A fresh engine with a camera, a canvas holding the top dialog, and helpers that build dialogs
// with prepared animations of a given length.
class DialogFixture : public ::testing::Test {
protected:
    DialogFixture()
    {
        // Types are registered before the scene below is built from them. `engine` is a member, so
        // it already exists when this body runs.
        RegisterEngineComponents();
        ComponentRegistry::Get().Register<UIDialog>();
        ComponentRegistry::Get().Register<UIFloatDialog>();
        ComponentRegistry::Get().Register<JournalDialog>();
        ComponentRegistry::Get().Register<JournalFloatDialog>();
        ComponentRegistry::Get().RegisterAction<UIFloatDialog>("Close", &UIFloatDialog::Close);
        GameObject::Create("Camera")->AddComponent<Camera>();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        holder = canvas->AddComponent<TestTopHolder>();
        Journal() = &journal;
    }
    ~DialogFixture() override
    {
        // Cleared first, because `journal` is declared after `engine` and so is destroyed before
        // it; a hook fired while the engine goes down must not reach a dead journal.
        Journal() = nullptr;
        DeviceBridge::Uninstall();
    }

    // A dialog node under the canvas with `count` scale animations of `seconds` each (on
    // children "Anim0", "Anim1", ...). The node starts inactive, like a hidden screen.
    template<typename T = JournalDialog>
    T* Make(const std::string& name, int count, float seconds)
    {
        GameObject* node = GameObject::Create(name, canvas);
        node->GetRectData() = RectData{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}};
        T* dialog = node->AddComponent<T>();
        for (int i = 0; i < count; ++i) {
            GameObject* child = GameObject::Create("Anim" + std::to_string(i), node);
            auto* anim = child->AddComponent<TweenAnimation>();
            anim->property = TweenAnimation::Property::Scale;
            anim->duration = seconds;
            anim->ease = Ease::Linear;
            // Scale grows linearly from zero to full in x and y, while z stays 1.
            anim->SetKeys({{0, {0, 0, 1}}, {1, {1, 1, 1}}});
            // Added in child order, so `anims[i]` is the animation on "Anim" plus i.
            dialog->anims.emplace_back(anim);
        }
        node->SetActive(false);
        return dialog;
    }
    JournalFloatDialog* MakePopup(const std::string& name, int count, float seconds)
    {
        return Make<JournalFloatDialog>(name, count, seconds);
    }

    // Steps frames until `done` holds (at most `limit`); the number of frames stepped.
    template<typename Pred>
    int FramesUntil(Pred done, int limit = 600)
    {
        // The condition is tested before each step, so 0 means it already held. A result equal to
        // `limit` can also mean it became true on the last step, so check the condition itself
        // afterwards.
        int frames = 0;
        while (!done() && frames < limit) {
            engine.Frame();
            ++frames;
        }
        return frames;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // Press and release go into separate frames, so the key is seen down for one frame; two frames
    // have passed on return.
    void PressBack()
    {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
        engine.Frame();
    }
    // Opt-in for tests that need a device; the fixture's destructor uninstalls it.
    static void InstallPhone() { DeviceBridge::Install(std::make_unique<BackKeyPhone>()); }

    Engine engine;
    GameObject* canvas = nullptr;
    TestTopHolder* holder = nullptr;
    DialogJournal journal;
};

} // namespace bb::test
