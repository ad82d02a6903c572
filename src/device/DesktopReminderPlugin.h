#pragma once

#include "device/ReminderPlugin.h"

#include <map>
#include <string>

namespace bb {

// The emulated notification plug-in: the scheduled reminders are kept in reminders.json in the
// data directory, one entry per index (scheduling an index again replaces its entry, cleaning it
// removes it), each with its texts, its delay and its due time in UTC:
//   {"reminders":[{"index":0,"ticker":"...","title":"BounceBack","content":"...","seconds":86400,
//                  "scheduled":"2024-05-01T09:30:12Z","due":"2024-05-02T09:30:12Z",
//                  "dueUnix":1714642212}]}
// The file is replaced atomically after each call, so a reader or the next run never sees half
// of it. A file left by an earlier run is read first (its entries stay until replaced, as the
// phone keeps its alarms); one that does not read as such a list is set aside and a new one
// started. A failed write is logged; the entries stay in memory for the next write. Nothing is
// ever shown on the desktop.
class DesktopReminderPlugin : public ReminderPlugin {
public:
    static constexpr const char* kFileName = "reminders.json";
    // More reminders than this are refused (logged): no game schedules so many.
    static constexpr size_t kMaxReminders = 64;
    static constexpr size_t kMaxTextBytes = 1024;

    // `path` "" means kFileName in the data directory.
    explicit DesktopReminderPlugin(std::string path = {});

    void StartAlarm(int index, const std::string& ticker, const std::string& title, const std::string& content,
                    int seconds) override;
    void CleanAlarm(int index) override;

    struct Reminder {
        int index = 0;
        std::string ticker, title, content;
        int seconds = 0;
        int64_t scheduledUnix = 0;
    };
    const std::map<int, Reminder>& Reminders() const { return mReminders; }

private:
    void Load();
    void Save();
    const std::string& Path();

    std::string mPath;
    std::map<int, Reminder> mReminders;
    // The last save failed (said once until saving works again).
    bool mSaveFailing = false;
};

} // namespace bb
