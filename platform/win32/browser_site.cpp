/*
 * Hosts one WebBrowser control: the engine reaches the site's interfaces through QueryInterface,
 * learns the window and rectangle to fill, and then asks it about menus, keys, script and
 * messages. Questions the program has no interest in get a fixed answer, and which code is
 * returned matters, because the engine falls back on its own behaviour for some of them. Keys go
 * through the shared page filter, while page messages and the permission for script go through the
 * view's events. The state kept between calls is the active object, held with a reference from
 * SetActiveObject until it is replaced or forgotten, and the reference count.
 */
#include "platform/win32/browser_site.h"

#include "platform/page_key_filter.h"
#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

// The key press as the shared filter sees it; only presses count.
PageKeyPress pressOf(const MSG& message) {
    // The key keeps its default value for a press that none of the cases below names, so the
    // filter still receives such presses.
    PageKeyPress press;
    press.ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (message.wParam) {
        case VK_F5:
            press.key = PageKeyPress::Key::kF5;
            break;
        case VK_ESCAPE:
            press.key = PageKeyPress::Key::kEscape;
            break;
        case VK_RETURN:
            press.key = PageKeyPress::Key::kEnter;
            break;
        default:
            // Virtual key codes of letters equal the capital letters whatever Shift does: Ctrl+N
            // arrives as 0x4E and becomes the letter 'N' with ctrl set.
            if (message.wParam >= 'A' && message.wParam <= 'Z') {
                press.key = PageKeyPress::Key::kLetter;
                press.letter = static_cast<char>(message.wParam);
            }
            break;
    }
    return press;
}

}  // namespace

// external_ must be built from the member documentUrl_, since the parameter has been moved from by
// then. This relies on documentUrl_ being declared before external_ in the class.
BrowserSite::BrowserSite(HWND container, PageViewEvents& events,
                         std::function<std::string()> documentUrl)
    : container_(container),
      events_(events),
      documentUrl_(std::move(documentUrl)),
      external_(events, documentUrl_) {}

// Gives back the reference that SetActiveObject took. The pointer is cleared as well, so a second
// call does nothing.
void BrowserSite::forgetActiveObject() {
    if (activeObject_) {
        activeObject_->Release();
        activeObject_ = nullptr;
    }
}

// Each base has its own IUnknown part, so every answer needs a cast to the exact interface asked
// for; returning a bare this would give the caller the wrong method table. IUnknown is answered
// with the IOleClientSite part each time, because COM compares objects by that pointer.
HRESULT BrowserSite::QueryInterface(REFIID id, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IOleClientSite)) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(id, IID_IOleWindow) || IsEqualIID(id, IID_IOleInPlaceSite)) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(id, IID_IOleInPlaceUIWindow) || IsEqualIID(id, IID_IOleInPlaceFrame)) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(id, IID_IDocHostUIHandler)) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else if (IsEqualIID(id, __uuidof(IDocHostShowUI))) {
        *object = static_cast<IDocHostShowUI*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A pointer handed out carries a reference that the caller releases.
    AddRef();
    return S_OK;
}

ULONG BrowserSite::AddRef() {
    return static_cast<ULONG>(++references_);
}

// Reaching zero deletes nothing, so the owner must keep the site alive until the control has let
// go of its pointers.
ULONG BrowserSite::Release() {
    return static_cast<ULONG>(--references_);
}

HRESULT BrowserSite::SaveObject() {
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetContainer(IOleContainer** container) {
    if (container) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT BrowserSite::ShowObject() {
    return S_OK;
}

HRESULT BrowserSite::OnShowWindow(WINBOOL) {
    return S_OK;
}

HRESULT BrowserSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetWindow(HWND* window) {
    if (!window) {
        return E_POINTER;
    }
    *window = container_;
    return S_OK;
}

HRESULT BrowserSite::ContextSensitiveHelp(WINBOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserSite::CanInPlaceActivate() {
    return S_OK;
}

HRESULT BrowserSite::OnInPlaceActivate() {
    return S_OK;
}

HRESULT BrowserSite::OnUIActivate() {
    return S_OK;
}

// Offers this object as the frame and the whole client area as the place to draw: a container of
// 800 by 600 yields 0, 0, 800, 600 for both rectangles. A null document window tells the control
// that the frame is also its document window.
HRESULT BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                      LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (!frame || !document || !position || !clip || !info) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    ::GetClientRect(container_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = container_;
    // With no accelerator table there are no frame shortcuts for the control to look up.
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT BrowserSite::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT BrowserSite::OnUIDeactivate(WINBOOL) {
    return S_OK;
}

// The reference is dropped here so that activeObject() no longer offers keys to a control that has
// left its place.
HRESULT BrowserSite::OnInPlaceDeactivate() {
    forgetActiveObject();
    return S_OK;
}

HRESULT BrowserSite::DiscardUndoState() {
    return E_NOTIMPL;
}

HRESULT BrowserSite::DeactivateAndUndo() {
    return E_NOTIMPL;
}

HRESULT BrowserSite::OnPosRectChange(LPCRECT) {
    return S_OK;
}

// The frame has no room for toolbars, so requests for border space are turned down here and in
// RequestBorderSpace.
HRESULT BrowserSite::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT BrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT BrowserSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return S_OK;
}

HRESULT BrowserSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
    // The new object is referenced before the old one is released: if both are the same object,
    // releasing first could destroy it. A null object just clears the pointer.
    if (object) {
        object->AddRef();
    }
    forgetActiveObject();
    activeObject_ = object;
    return S_OK;
}

HRESULT BrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return S_OK;
}

HRESULT BrowserSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT BrowserSite::RemoveMenus(HMENU) {
    return S_OK;
}

HRESULT BrowserSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}

HRESULT BrowserSite::EnableModeless(WINBOOL) {
    return E_NOTIMPL;
}

// This is the frame's version, which takes no key; page keys are decided in the overload with the
// command group parameter.
HRESULT BrowserSite::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

// S_OK claims that the host has shown a menu of its own, which keeps the engine's menu away;
// S_FALSE would let it appear.
HRESULT BrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_OK;
}

HRESULT BrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

// S_OK says that the host supplies its own menus and toolbars, so the engine adds none.
HRESULT BrowserSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                            IOleInPlaceUIWindow*) {
    return S_OK;
}

HRESULT BrowserSite::HideUI() {
    return S_OK;
}

HRESULT BrowserSite::UpdateUI() {
    return S_OK;
}

HRESULT BrowserSite::OnDocWindowActivate(WINBOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserSite::OnFrameWindowActivate(WINBOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) {
    return E_NOTIMPL;
}

// S_OK swallows the key; S_FALSE lets the engine handle it.
HRESULT BrowserSite::TranslateAccelerator(LPMSG message, const GUID*, DWORD) {
    // Key releases, characters and Alt combinations (WM_SYSKEYDOWN) pass to the engine without
    // reaching the filter.
    if (!message || message->message != WM_KEYDOWN) {
        return S_FALSE;
    }
    return filterPageKey(pressOf(*message)) == PageKeyVerdict::kSwallow ? S_OK : S_FALSE;
}

// Without a path of its own the host leaves the engine on the user's usual browser settings.
HRESULT BrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key) {
        *key = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target) {
        *target = nullptr;
    }
    return E_NOTIMPL;
}

// A document whose address is known and not allowed gets no
// window.external at all. Before the first page the control shows
// about:blank and may ask early: the object is handed out then, and asks
// again on every call.
HRESULT BrowserSite::GetExternal(IDispatch** external) {
    if (!external) {
        return E_POINTER;
    }
    // The address is asked for on each call, since the control may have moved to another document
    // since the last one.
    const std::string url = documentUrl_();
    if (!url.empty() && url != "about:blank" && !events_.allowsScript(url)) {
        *external = nullptr;
        return S_FALSE;
    }
    *external = &external_;
    // The object is a member of the site, so the reference given here does not extend its life
    // beyond the site's.
    external_.AddRef();
    return S_OK;
}

// A null result with a failure code leaves the address as it is; FilterDataObject does the same
// for clipboard data.
HRESULT BrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
    if (translated) {
        *translated = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT BrowserSite::FilterDataObject(IDataObject*, IDataObject** filtered) {
    if (filtered) {
        *filtered = nullptr;
    }
    return E_NOTIMPL;
}

// The page's alert: the program shows it, and the engine shows no box of
// its own.
HRESULT BrowserSite::ShowMessage(HWND, LPOLESTR text, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT*) {
    // A message without text is still reported, as an empty string.
    events_.onPageMessage(text ? narrow(text) : std::string());
    return S_OK;
}

HRESULT BrowserSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) {
    return S_OK;
}

}  // namespace platform::win32
