/*
 * Plays the phone's activity on a desktop: it keeps the list of installed packages, passes the
 * request to go to the background to a hook, and opens addresses. OpenUrl first filters through
 * IsOpenableUrl, then splits by scheme: market links are parsed into a package id and a referrer
 * for the store sheet, while web addresses start an external program. The store sheet calls back
 * through hooks made in the constructor, so an install there changes the same list that
 * InstalledPackages returns.
 */
#include "device/DesktopActivity.h"

#include "device/DesktopStoreSheet.h"
#include "engine/core/Log.h"
#include "engine/platform/WebAddress.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

// POSIX leaves this declaration to the program; it must stay outside the namespace to name the C
// library's variable.
extern char** environ;

namespace bb {

DesktopActivity::DesktopActivity(std::string packageId, std::string displayName,
                                 std::vector<std::string> installedPackages)
    : mPackageId(std::move(packageId)), mDisplayName(std::move(displayName)),
      mInstalledPackages(std::move(installedPackages))
{
    // The hooks capture this, which stays valid because the unique_ptr member rules out copying
    // and the declared destructor suppresses moving. mAppTitles is looked up at each call, so
    // SetAppTitleLookup may come after construction.
    mStore = std::make_unique<DesktopStoreSheet>(DesktopStoreSheet::Hooks{
        [this](const std::string& id) { return IsInstalled(id); },
        [this](const std::string& id, const std::string& referrer) {
            AddInstalledPackage(id);
            Log::Info("DesktopActivity store: installed {}{}{}", id, referrer.empty() ? "" : ", referrer ", referrer);
        },
        [this](const std::string& id) {
            if (id == mPackageId)
                return mDisplayName;
            return mAppTitles ? mAppTitles(id) : std::string();
        }});
}

// Defined here because the header only forward-declares DesktopStoreSheet, and unique_ptr needs
// the complete type to delete it.
DesktopActivity::~DesktopActivity() = default;

bool DesktopActivity::IsInstalled(const std::string& packageId) const
{
    // The game counts as installed even when its own id is not in the list.
    return packageId == mPackageId ||
           std::find(mInstalledPackages.begin(), mInstalledPackages.end(), packageId) != mInstalledPackages.end();
}

void DesktopActivity::AddInstalledPackage(const std::string& packageId)
{
    if (std::find(mInstalledPackages.begin(), mInstalledPackages.end(), packageId) == mInstalledPackages.end())
        mInstalledPackages.push_back(packageId);
}

bool DesktopActivity::MoveTaskToBack()
{
    // Calling an empty std::function would throw, so an unset hook is handled apart from one that
    // answers false.
    if (!mSendToBack) {
        Log::Info("DesktopActivity MoveTaskToBack: no window to send to the background");
        return false;
    }
    if (!mSendToBack()) {
        Log::Info("DesktopActivity MoveTaskToBack: a headless run has no window to send to the background");
        return false;
    }
    return true;
}

std::vector<std::string> DesktopActivity::ParsePackageList(const std::string& commaSeparated)
{
    std::vector<std::string> packages;
    size_t start = 0;
    // The bound includes size() so that the piece after a last comma is visited too; start then
    // becomes size() + 1 and ends the loop. For "a, b,,c" the pieces are "a", " b", "" and "c",
    // giving a, b and c.
    while (start <= commaSeparated.size()) {
        size_t end = commaSeparated.find(',', start);
        if (end == std::string::npos)
            end = commaSeparated.size();
        std::string name = commaSeparated.substr(start, end - start);
        const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
        name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
        // base() of the reverse iterator points just past the last non-space character, so this
        // erases the trailing blanks only. A name of blanks alone is already empty by now.
        name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
        if (!name.empty())
            packages.push_back(std::move(name));
        start = end + 1;
    }
    return packages;
}

bool DesktopActivity::IsOpenableUrl(const std::string& url)
{
    // Only addresses: no options for the opener ("-..."), no local files, no control characters.
    const bool controls = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (url.empty() || controls)
        return false;
    for (std::string_view scheme : {"http://", "https://", "market://"})
        if (url.size() > scheme.size() && StartsWithNoCase(url, scheme))
            return true; // something after the scheme
    return false;
}

namespace {

// The query parameters of a store link, in order, values as they stand.
std::vector<std::pair<std::string, std::string>> StoreLinkParameters(const std::string& url)
{
    std::vector<std::pair<std::string, std::string>> out;
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return out;
    size_t start = query + 1;
    while (start <= url.size()) {
        size_t end = url.find('&', start);
        if (end == std::string::npos)
            end = url.size();
        const std::string part = url.substr(start, end - start);
        const size_t eq = part.find('=');
        // Empty parts, as in "a=1&&b=2", are dropped. A part without "=" becomes a key with an
        // empty value, and only the first "=" splits, so "k=a=b" gives k and "a=b".
        if (!part.empty())
            out.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

// Android's rule for package names: two or more dot-separated parts, each a letter followed by
// letters, digits or underscores.
bool IsPackageName(const std::string& id)
{
    if (id.empty() || id.size() > 255)
        return false;
    int parts = 0;
    size_t start = 0;
    while (start <= id.size()) {
        size_t end = id.find('.', start);
        if (end == std::string::npos)
            end = id.size();
        // Catches an empty part: "a..b" has one in the middle, and "a." has one at the end because
        // the loop still runs at start == size(). The order matters, as id[start] is read only
        // when the part has a character.
        if (end == start || !std::isalpha(static_cast<unsigned char>(id[start])))
            return false;
        for (size_t i = start; i < end; ++i)
            if (!std::isalnum(static_cast<unsigned char>(id[i])) && id[i] != '_')
                return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

// Decodes form-style text: "a%3Db+c" becomes "a=b c", since %3D is 3 * 16 + 13 = 61, the code of
// "=". An incomplete or non-hex escape such as "%zz" stays as it stands, and an encoded plus (%2B)
// remains a plus.
std::string PercentDecoded(const std::string& text)
{
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

} // namespace

std::string DesktopActivity::StorePagePackageOf(const std::string& url)
{
    if (!IsOpenableUrl(url) || !StartsWithNoCase(url, "market://details?"))
        return {};
    // The first id parameter decides, even when it is invalid and another follows. Its value is
    // not decoded, so an escape in it fails the package name check.
    for (const auto& [key, value] : StoreLinkParameters(url))
        if (key == "id")
            return IsPackageName(value) ? value : std::string();
    return {};
}

std::string DesktopActivity::StorePageReferrerOf(const std::string& url)
{
    std::string referrer;
    std::string others;
    // The first non-empty referrer wins. Without one, "id=a.b&x=1&y=2" gives "x=1&y=2"; with one,
    // the other parameters are dropped.
    for (const auto& [key, value] : StoreLinkParameters(url)) {
        if (key == "referrer" && referrer.empty())
            referrer = PercentDecoded(value);
        else if (key != "id" && key != "referrer")
            others += (others.empty() ? "" : "&") + key + "=" + PercentDecoded(value);
    }
    std::string text = referrer.empty() ? others : referrer;
    // Shown on the page as plain text: nothing but printable ASCII.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return text;
}

bool DesktopActivity::OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url)) {
        Log::Warn("DesktopActivity OpenUrl refused: not an http, https or market address: {}", Log::Quote(url));
        return false;
    }
    if (StartsWithNoCase(url, "market://")) {
        const std::string packageId = StorePagePackageOf(url);
        if (packageId.empty()) {
            Log::Warn("DesktopActivity OpenUrl refused: the store opens app pages only "
                      "(market://details?id=<package name>): {:.120}",
                      url);
            return false;
        }
        // Decoding happens after the link was split, so an encoded "&" inside the referrer cannot
        // cut it short.
        return mStore->Open(packageId, StorePageReferrerOf(url));
    }
    // The address is one argument of its own: no shell ever sees it.
    std::string program = mOpenProgram;
    // argv needs writable char pointers, hence the local copies of both strings.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number itself, which is why rc and not
    // errno goes to strerror.
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warn("DesktopActivity OpenUrl: cannot start {}: {}", program, std::strerror(rc));
        return false;
    }
    Log::Info("DesktopActivity OpenUrl {}", url);
    // Reap the opener when it ends without making the frame wait for it.
    std::thread([pid] {
        // Without a wait the ended child would remain a zombie. The thread holds only a copy of
        // pid, so it may outlive this object, and it repeats the wait when a signal interrupts it.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener was started; its exit status is not examined.
    return true;
}

} // namespace bb
