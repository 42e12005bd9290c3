#pragma once

// The announcements on Windows: screen readers there (Narrator, NVDA) read a Qt program through
// UI Automation, where an announcement is a notification event. Qt 6.4 raises none for a
// notification shown (only, undocumented, for a value change that carries a string), so the
// program raises it itself, on the element of the announcing window.

#include <QString>

#include <windows.h>

#include <ole2.h>
// IRawElementProviderSimple; MinGW's uiautomation.h names a parameter `new` and does not compile
// as C++.
#include <uiautomationcore.h>

namespace uia {

// UI Automation's NotificationKind and NotificationProcessing values used here (MinGW's headers
// have neither type): an action of the user's has completed; the newest notification stands
// for the older ones not yet presented, and is presented when the screen reader has said what
// the action itself brought (the list, the focused button).
enum : int { NotificationKindActionCompleted = 2 };
enum : int { NotificationProcessingMostRecent = 3 };

// The activity every announcement is raised under: a screen reader may let its user choose
// what is said of an activity.
inline constexpr wchar_t announcementActivity[] = L"Pelmaro.Announcement";

// UiaRaiseNotificationEvent's signature.
using RaiseNotification = HRESULT(WINAPI *)(IRawElementProviderSimple *provider, int kind,
                                            int processing, BSTR displayString,
                                            BSTR activityId);

// The system's UiaRaiseNotificationEvent (Windows 10 1709 and later), looked up when the
// program runs: a system without it (Wine 8 among them) still starts the program, and then no
// notification is raised.
RaiseNotification systemRaiseNotification();

// The function announcements are raised with: the system's, unless a test has put its own in
// its place (null: none is raised).
void setRaiseNotification(RaiseNotification raise);

} // namespace uia
