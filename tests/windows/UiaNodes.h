#pragma once

// A window's elements as a UI Automation client reads them, through the node API of
// uiautomationcore.dll (the one Wine 8 carries: its IUIAutomation COM client is a stub). Every
// function is looked up by name: MinGW has no import library for them, and some that Windows
// has are missing in Wine. Shared by the client run beside the program (uia-client.cpp) and the
// suite that reads the program's windows from inside it (tst_uiatree.cpp).

#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace uianodes {

DECLARE_HANDLE(HUIANODE);

// The parts of the node API's types used here, laid out as in Windows' uiautomationcoreapi.h
// (MinGW's header has none of them).
struct UiaCondition
{
    int ConditionType; // 0: true
};
struct UiaCacheRequest
{
    UiaCondition *pViewCondition;
    int Scope; // TreeScope
    int *pProperties;
    int cProperties;
    int *pPatterns;
    int cPatterns;
    int automationElementMode;
};

enum Property : int {
    ControlTypeProperty = 30003,
    NameProperty = 30005,
    HasKeyboardFocusProperty = 30008,
    AutomationIdProperty = 30011,
    HelpTextProperty = 30013,
    FullDescriptionProperty = 30159,
};

// Control types as Qt's bridge gives them.
enum ControlType : int {
    ButtonControl = 50000,
    CustomControl = 50025,
    DataItemControl = 50029,
    EditControl = 50004,
    HyperlinkControl = 50005,
    TabItemControl = 50019,
    TableControl = 50036,
    TextControl = 50020,
    WindowControl = 50032,
};

struct Element
{
    int depth = 0;
    int controlType = 0;
    bool focused = false; // says it has the keyboard focus
    std::wstring automationId;
    std::wstring name;
    std::wstring description; // the full description
    std::wstring help;

    // Qt's object name: the last part of the automation id, which joins the object names from
    // the window down to the element's.
    std::wstring objectName() const
    {
        const auto dot = automationId.rfind(L'.');
        return dot == std::wstring::npos ? automationId : automationId.substr(dot + 1);
    }
};

class Nodes
{
public:
    Nodes() : m_core(LoadLibraryW(L"uiautomationcore.dll")) {}

    bool complete() const
    {
        return m_core && m_fromHandle && m_release && m_property && m_navigate && m_fromVariant;
    }

    // The window's element alone (reached without walking into the window: under Wine 8 that
    // stops a Qt program from another process, see the README).
    HRESULT window(HWND handle, std::vector<Element> &out) const { return read(handle, 0, out); }

    // The window's element and every one under it over the raw view, in the order a screen
    // reader walks them, down to `depth`.
    HRESULT tree(HWND handle, std::vector<Element> &out, int depth = 16) const
    {
        return read(handle, depth, out);
    }

private:
    using NodeFromHandle = HRESULT(WINAPI *)(HWND, HUIANODE *);
    using NodeRelease = BOOL(WINAPI *)(HUIANODE);
    using GetPropertyValue = HRESULT(WINAPI *)(HUIANODE, int, VARIANT *);
    using Navigate = HRESULT(WINAPI *)(HUIANODE, int, UiaCondition *, UiaCacheRequest *,
                                       SAFEARRAY **, BSTR *);
    using NodeFromVariant = HRESULT(WINAPI *)(VARIANT *, HUIANODE *);
    enum { NavigateNextSibling = 1, NavigateFirstChild = 3 };

    template <typename Function>
    Function resolve(const char *name) const
    {
        if (!m_core)
            return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(m_core, name)));
    }

    HRESULT read(HWND handle, int depth, std::vector<Element> &out) const
    {
        if (!complete())
            return E_NOTIMPL;
        HUIANODE window = nullptr;
        const HRESULT result = m_fromHandle(handle, &window);
        if (FAILED(result) || !window)
            return FAILED(result) ? result : E_FAIL;
        int left = 5000;
        walk(window, 0, depth, left, out);
        m_release(window);
        return S_OK;
    }

    std::wstring text(HUIANODE node, int id) const
    {
        VARIANT value;
        VariantInit(&value);
        std::wstring result;
        if (SUCCEEDED(m_property(node, id, &value))) {
            if (V_VT(&value) == VT_BSTR && V_BSTR(&value))
                result.assign(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
            else if (V_VT(&value) == VT_I4)
                result = std::to_wstring(V_I4(&value));
            else if (V_VT(&value) == VT_BOOL)
                result = V_BOOL(&value) ? L"1" : L"0";
        }
        VariantClear(&value);
        return result;
    }

    // The element reached from `node` in `direction`, or null.
    HUIANODE step(HUIANODE node, int direction) const
    {
        UiaCondition all{0};
        UiaCacheRequest request{&all, 1 /* the element */, nullptr, 0, nullptr, 0, 1 /* full */};
        SAFEARRAY *found = nullptr;
        BSTR structure = nullptr;
        HUIANODE next = nullptr;
        if (SUCCEEDED(m_navigate(node, direction, &all, &request, &found, &structure)) && found) {
            LONG index[2] = {0, 0};
            VARIANT element;
            VariantInit(&element);
            if (SUCCEEDED(SafeArrayGetElement(found, index, &element)))
                m_fromVariant(&element, &next); // the array's reference, now ours
            SafeArrayDestroy(found);
        }
        SysFreeString(structure);
        return next;
    }

    void walk(HUIANODE node, int depth, int maxDepth, int &left, std::vector<Element> &out) const
    {
        if (--left < 0)
            return;
        Element element;
        element.depth = depth;
        element.controlType = _wtoi(text(node, ControlTypeProperty).c_str());
        element.focused = text(node, HasKeyboardFocusProperty) == L"1";
        element.automationId = text(node, AutomationIdProperty);
        element.name = text(node, NameProperty);
        element.description = text(node, FullDescriptionProperty);
        element.help = text(node, HelpTextProperty);
        out.push_back(element);
        if (depth >= maxDepth)
            return;
        for (HUIANODE child = step(node, NavigateFirstChild); child;) {
            walk(child, depth + 1, maxDepth, left, out);
            HUIANODE next = step(child, NavigateNextSibling);
            m_release(child);
            child = next;
        }
    }

    HMODULE m_core;
    NodeFromHandle m_fromHandle = resolve<NodeFromHandle>("UiaNodeFromHandle");
    NodeRelease m_release = resolve<NodeRelease>("UiaNodeRelease");
    GetPropertyValue m_property = resolve<GetPropertyValue>("UiaGetPropertyValue");
    Navigate m_navigate = resolve<Navigate>("UiaNavigate");
    NodeFromVariant m_fromVariant = resolve<NodeFromVariant>("UiaHUiaNodeFromVariant");
};

} // namespace uianodes
