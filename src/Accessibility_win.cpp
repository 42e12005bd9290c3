#include "Accessibility.h"
#include "Accessibility_win.h"

#include <QWidget>

namespace uia {
namespace {

// UI Automation's own library, where Windows has it (it is a part of every Windows Qt 6 runs
// on). Its functions are looked up by name and none is imported: a system that lacks one of
// them must still start the program.
HMODULE core()
{
    static const HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    return library;
}

template <typename Function>
Function resolve(const char *name)
{
    if (!core())
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(core(), name)));
}

using HostProviderFromHwnd = HRESULT(WINAPI *)(HWND window, IRawElementProviderSimple **provider);

RaiseNotification &raiseNotification()
{
    static RaiseNotification raise = systemRaiseNotification();
    return raise;
}

} // namespace

RaiseNotification systemRaiseNotification()
{
    static const auto raise = resolve<RaiseNotification>("UiaRaiseNotificationEvent");
    return raise;
}

void setRaiseNotification(RaiseNotification raise)
{
    raiseNotification() = raise;
}

} // namespace uia

void announceOnPlatform(QWidget *announcer, const QString &text)
{
    const uia::RaiseNotification raise = uia::raiseNotification();
    static const auto hostProvider =
            uia::resolve<uia::HostProviderFromHwnd>("UiaHostProviderFromHwnd");
    // The window's own element: UI Automation's provider for its handle, whose properties
    // come from Qt's provider for the window.
    const auto window = reinterpret_cast<HWND>(announcer->window()->internalWinId());
    if (!raise || !hostProvider || !window)
        return;
    IRawElementProviderSimple *provider = nullptr;
    if (FAILED(hostProvider(window, &provider)) || !provider)
        return;
    BSTR said = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()),
                                  UINT(text.size()));
    BSTR activity = SysAllocString(uia::announcementActivity);
    raise(provider, uia::NotificationKindActionCompleted, uia::NotificationProcessingMostRecent,
          said, activity);
    SysFreeString(activity);
    SysFreeString(said);
    provider->Release();
}
