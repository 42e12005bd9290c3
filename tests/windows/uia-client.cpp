// A UI Automation client run under Wine beside the program, as a screen reader on Windows runs
// beside it: it reads a window's element through the node API of uiautomationcore.dll.
//
//   uia-client window HEX_TITLE   the element of the top-level window titled so (its UTF-8
//                                 bytes in hex, so that no code page stands between), one
//                                 line: control type, keyboard focus (1/0), automation id,
//                                 name, full description, between tabs (\t, \n, \\ escaped)
//   uia-client probe HEX_TITLE    what this system's UI Automation gives a client beyond that,
//                                 a call a line: the call, then its HRESULT or answer
//   uia-client try CALL           makes one call that may be a stub that ends the process:
//                                 UiaNodeFromFocus, or CUIAutomation (the COM client)
//
// The client reads the window's own element and never walks into the window: Wine 8 stops a
// Qt program that is walked into from another process (see the README).

#include "UiaNodes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using uianodes::Element;

enum { NotificationEvent = 20035, FocusChangedEvent = 20005, ValueValueProperty = 30045 };

DECLARE_HANDLE(HUIAEVENT);
using NodeFromHandle = HRESULT(WINAPI *)(HWND, uianodes::HUIANODE *);
using NodeRelease = BOOL(WINAPI *)(uianodes::HUIANODE);
using GetPropertyValue = HRESULT(WINAPI *)(uianodes::HUIANODE, int, VARIANT *);
using NodeFromFocus = HRESULT(WINAPI *)(uianodes::UiaCacheRequest *, SAFEARRAY **, BSTR *);
using EventCallback = void(WINAPI *)(void *, SAFEARRAY *, BSTR);
using AddEvent = HRESULT(WINAPI *)(uianodes::HUIANODE, int, EventCallback, int, int *, int,
                                   uianodes::UiaCacheRequest *, HUIAEVENT *);
using RemoveEvent = HRESULT(WINAPI *)(HUIAEVENT);
using ClientsAreListening = BOOL(WINAPI *)();

HMODULE core;

template <typename Function>
Function resolve(const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(core, name)));
}

void write(const std::string &text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written,
              nullptr);
}

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

std::string escaped(const std::wstring &wide)
{
    std::string result;
    for (char c : utf8(wide)) {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\t')
            result += "\\t";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else
            result += c;
    }
    return result;
}

std::string hresult(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

std::wstring fromHex(const char *hex)
{
    std::string bytes;
    for (const char *p = hex; p[0] && p[1]; p += 2) {
        const char pair[3] = {p[0], p[1], 0};
        bytes += char(std::strtol(pair, nullptr, 16));
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), result.data(), size);
    return result;
}

void report(const char *call, const std::string &answer)
{
    write(std::string(call) + "\t" + answer + "\n");
}

void WINAPI ignore(void *, SAFEARRAY *, BSTR) {}

int probe(HWND handle)
{
    report("UiaRaiseNotificationEvent exported",
           resolve<FARPROC>("UiaRaiseNotificationEvent") ? "1" : "0");
    if (auto listening = resolve<ClientsAreListening>("UiaClientsAreListening"))
        report("UiaClientsAreListening", listening() ? "1" : "0");
    auto fromHandle = resolve<NodeFromHandle>("UiaNodeFromHandle");
    auto release = resolve<NodeRelease>("UiaNodeRelease");
    uianodes::HUIANODE window = nullptr;
    const HRESULT found = fromHandle(handle, &window);
    report("UiaNodeFromHandle", hresult(found));
    if (FAILED(found))
        return 0;
    if (auto addEvent = resolve<AddEvent>("UiaAddEvent")) {
        for (const auto &[event, call] : {std::pair{NotificationEvent, "UiaAddEvent(notification)"},
                                          std::pair{FocusChangedEvent, "UiaAddEvent(focus)"}}) {
            uianodes::UiaCondition all{0};
            uianodes::UiaCacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
            HUIAEVENT added = nullptr;
            const HRESULT result =
                    addEvent(window, event, ignore, 7 /* subtree */, nullptr, 0, &request, &added);
            report(call, hresult(result));
            if (SUCCEEDED(result) && added)
                if (auto removeEvent = resolve<RemoveEvent>("UiaRemoveEvent"))
                    removeEvent(added);
        }
    }
    VARIANT value;
    VariantInit(&value);
    report("UiaGetPropertyValue(Value.Value)",
           hresult(resolve<GetPropertyValue>("UiaGetPropertyValue")(window, ValueValueProperty,
                                                                    &value)));
    VariantClear(&value);
    release(window);
    return 0;
}

// One call that Wine may carry as a stub, which ends the process ("unimplemented function").
int tryCall(const std::string &call)
{
    if (call == "UiaNodeFromFocus") {
        auto fromFocus = resolve<NodeFromFocus>("UiaNodeFromFocus");
        if (!fromFocus) {
            report("UiaNodeFromFocus", "not exported");
            return 0;
        }
        uianodes::UiaCondition all{0};
        uianodes::UiaCacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
        SAFEARRAY *found = nullptr;
        BSTR structure = nullptr;
        report("UiaNodeFromFocus", hresult(fromFocus(&request, &found, &structure)));
        if (found)
            SafeArrayDestroy(found);
        SysFreeString(structure);
        return 0;
    }
    if (call == "CUIAutomation") {
        static const CLSID automation = {0xff48dba4, 0x60ef, 0x4201,
                                         {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
        static const IID iautomation = {0x30cbe57d, 0xd9d0, 0x452a,
                                        {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
        IUnknown *client = nullptr;
        report("CoCreateInstance(CUIAutomation)",
               hresult(CoCreateInstance(automation, nullptr, CLSCTX_INPROC_SERVER, iautomation,
                                        reinterpret_cast<void **>(&client))));
        if (client)
            client->Release();
        return 0;
    }
    std::fprintf(stderr, "unknown call %s\n", call.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: uia-client window|probe HEX_TITLE | try CALL\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    core = LoadLibraryW(L"uiautomationcore.dll");
    const uianodes::Nodes nodes;
    if (!core || !nodes.complete()) {
        std::fprintf(stderr, "uiautomationcore.dll lacks the node API\n");
        return 3;
    }
    const std::string command = argv[1];
    if (command == "try")
        return tryCall(argv[2]);
    const HWND handle = FindWindowW(nullptr, fromHex(argv[2]).c_str());
    if (!handle) {
        std::fprintf(stderr, "no window with that title\n");
        return 4;
    }
    if (command == "probe")
        return probe(handle);
    std::vector<Element> found;
    const HRESULT result = nodes.window(handle, found);
    if (FAILED(result) || found.empty()) {
        std::fprintf(stderr, "UiaNodeFromHandle: %s\n", hresult(result).c_str());
        return 5;
    }
    const Element &window = found.front();
    write(std::to_string(window.controlType) + "\t" + (window.focused ? "1" : "0") + "\t"
          + escaped(window.automationId) + "\t" + escaped(window.name) + "\t"
          + escaped(window.description) + "\n");
    CoUninitialize();
    return 0;
}
