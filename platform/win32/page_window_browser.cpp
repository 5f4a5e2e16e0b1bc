/*
 * Hosts the system's WebBrowser control inside popup windows that belong to a skin window. The
 * maker registers the window classes, checks that the control can be created and installs a
 * keyboard hook; its page windows create views, each with a child window, an OLE site and a
 * control. Calls such as navigate() go down to the control, while its events come back through
 * BrowserEvents to the caller's PageViewEvents. The list of live views links the hook to the
 * views. Views, windows and the hook all belong to the one thread that runs the message loop.
 */
#include "platform/win32/page_window_browser.h"

#include <exdispid.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/failure_report.h"
#include "platform/win32/browser_site.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_desktop.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kPageWindowClass[] = L"VelaPageWindow";
constexpr wchar_t kViewClass[] = L"VelaPageView";
// Pure green is see-through and lets clicks through to the window below.
constexpr COLORREF kSeeThrough = RGB(0, 255, 0);
// The engine's HTML document, which the system's uuid library leaves out.
constexpr CLSID kHtmlDocument = {
    0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

// A COM pointer released with the object.
template <typename T>
class ComPointer {
  public:
    ComPointer() = default;
    ~ComPointer() { reset(); }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // Drops the held reference first, so using the same object for a second call does not leak the
    // first interface.
    T** out() {
        reset();
        return &pointer_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    void reset() {
        if (pointer_) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }

  private:
    T* pointer_ = nullptr;
};

// The control's events (DWebBrowserEvents2) that the view answers.
class BrowserEvents : public IDispatch {
  public:
    // Keeps a reference to the view's pointer, not its value: the pointer is still null here and
    // is filled in during activation.
    BrowserEvents(PageViewEvents& events, IDispatch*& topFrame)
        : events_(events), topFrame_(topFrame) {}
    virtual ~BrowserEvents() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, DIID_DWebBrowserEvents2)) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object is a member of its view and lives exactly as long, so references are not counted
    // and a Release from the control must not delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        if (!parameters) {
            return S_OK;
        }
        switch (id) {
            // Frames complete too; the page is done when its top frame is.
            case DISPID_DOCUMENTCOMPLETE:
                // Event arguments are stored last to first: of (frame, address), the frame is
                // rgvarg[1] and the address rgvarg[0]. The frame is compared by pointer with the
                // one saved in activate().
                if (parameters->cArgs == 2 && V_VT(&parameters->rgvarg[1]) == VT_DISPATCH &&
                    V_DISPATCH(&parameters->rgvarg[1]) == topFrame_) {
                    events_.onDocumentComplete();
                }
                break;
            // Nothing opens inside: the address goes to the program.
            case DISPID_NEWWINDOW3:
                // The five arguments are again reversed, so the second one, Cancel, is rgvarg[3]
                // and the last one, the address, is rgvarg[0]. Setting Cancel stops the control
                // from opening a window.
                if (parameters->cArgs == 5) {
                    *V_BOOLREF(&parameters->rgvarg[3]) = VARIANT_TRUE;
                    const BSTR url = V_BSTR(&parameters->rgvarg[0]);
                    events_.onNewWindow(url ? narrow(url) : std::string());
                }
                break;
            // The older form of the event carries no address, so it is only cancelled: Cancel is
            // the second of two arguments, hence rgvarg[0].
            case DISPID_NEWWINDOW2:
                if (parameters->cArgs == 2) {
                    *V_BOOLREF(&parameters->rgvarg[0]) = VARIANT_TRUE;
                }
                break;
            default:
                break;
        }
        return S_OK;
    }

  private:
    PageViewEvents& events_;
    IDispatch*& topFrame_;
};

class BrowserView;
// The views of this thread, for the key hook.
std::vector<BrowserView*>& liveViews() {
    static std::vector<BrowserView*> views;
    return views;
}

// One WebBrowser control in a child window of the page window. A view
// whose control could not be activated stays an empty window.
class BrowserView : public PageView {
  public:
    // A failed activation is undone at once with close(). The view remains usable as an object:
    // browser_ and inPlace_ are then null, and the methods that use them check for that.
    BrowserView(HWND pageWindow, PageViewEvents& events)
        : container_(::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 1, 1,
                                       pageWindow, nullptr, ::GetModuleHandleW(nullptr), nullptr)),
          site_(container_, events, [this] { return documentUrl(); }),
          events_(events, topFrame_) {
        liveViews().push_back(this);
        if (!container_ || !activate()) {
            reportFailure("The browser control cannot be shown: the pages stay empty");
            close();
        }
    }

    ~BrowserView() override {
        // Leaves the list first, so the key hook can no longer reach a view that is being taken
        // down.
        liveViews().erase(std::find(liveViews().begin(), liveViews().end(), this));
        close();
        if (container_) {
            ::DestroyWindow(container_);
        }
    }
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    // The container takes the position and the control only the size, since its bounds are
    // relative to the container: a rect at 40,60 of 300 x 200 gives the control 0,0,300,200.
    void place(const ScreenRect& rect) override {
        ::SetWindowPos(container_, HWND_NOTOPMOST, rect.x, rect.y, rect.width, rect.height,
                       SWP_NOACTIVATE);
        if (inPlace_) {
            RECT bounds{0, 0, rect.width, rect.height};
            inPlace_->SetObjectRects(&bounds, &bounds);
        }
    }

    void navigate(const std::string& url) override {
        if (!browser_) {
            return;
        }
        // The caller owns a BSTR passed in, so it is freed after the call. The empty variants
        // stand for the optional flags, frame name, post data and headers.
        BSTR address = ::SysAllocString(widen(url).c_str());
        VARIANT empty;
        ::VariantInit(&empty);
        browser_->Navigate(address, &empty, &empty, &empty, &empty);
        ::SysFreeString(address);
    }

    void setSilent(bool silent) override {
        if (browser_) {
            browser_->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
        }
    }

    void show() override { ::ShowWindow(container_, SW_SHOW); }
    void hide() override { ::ShowWindow(container_, SW_HIDE); }

    // The address of the top-level document; empty before the control is up.
    std::string documentUrl() const {
        BSTR address = nullptr;
        if (!browser_ || FAILED(browser_->get_LocationURL(&address)) || !address) {
            return std::string();
        }
        const std::string url = narrow(address);
        ::SysFreeString(address);
        return url;
    }

    // The engine's own keys (and through it the program's key filter) come
    // before the window's handling. True when the key was taken.
    bool translate(MSG& message) {
        // Only messages for windows inside this container are offered, so one view does not take
        // keys typed in another. Any result but S_OK means the engine left the key alone.
        IOleInPlaceActiveObject* active = site_.activeObject();
        return active && ::IsChild(container_, message.hwnd) &&
               active->TranslateAccelerator(&message) == S_OK;
    }

  private:
    // The control gets its site before the verb runs, because in-place activation calls back into
    // the site. The 1 x 1 bounds are only a start; place() sets the real size. Returning false
    // leaves some pointers filled, which close() then releases.
    bool activate() {
        if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IOleObject, object_.outVoid()))) {
            return false;
        }
        object_->SetClientSite(&site_);
        ::OleSetContainedObject(object_.get(), TRUE);
        RECT bounds{0, 0, 1, 1};
        if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, container_,
                                   &bounds)) ||
            FAILED(object_->QueryInterface(IID_IWebBrowser2, browser_.outVoid())) ||
            FAILED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace_.outVoid()))) {
            return false;
        }
        // The query adds a reference that close() gives back. The pointer identifies the top frame
        // when documents complete.
        browser_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&topFrame_));
        ComPointer<IConnectionPointContainer> points;
        // A failure to connect the events does not fail the activation: the page would still show,
        // only without reports to the program.
        if (SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer, points.outVoid())) &&
            SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, eventPoint_.out()))) {
            eventPoint_->Advise(&events_, &eventCookie_);
        }
        return true;
    }

    // Events are disconnected first, so none arrive during the teardown. The control is then
    // closed without saving and its site taken away, since the site is a member of this view and
    // must not be used after it. Each pointer is cleared on the way, so the destructor can call
    // this again after a failed activation.
    void close() {
        if (eventPoint_) {
            eventPoint_->Unadvise(eventCookie_);
            eventPoint_.reset();
        }
        if (topFrame_) {
            topFrame_->Release();
            topFrame_ = nullptr;
        }
        inPlace_.reset();
        browser_.reset();
        if (object_) {
            object_->Close(OLECLOSE_NOSAVE);
            object_->SetClientSite(nullptr);
            object_.reset();
        }
        site_.forgetActiveObject();
    }

    // The order of these members matters: site_ is built from container_, and events_ binds to
    // topFrame_, so each must be declared after what it uses.
    HWND container_;
    BrowserSite site_;
    IDispatch* topFrame_ = nullptr;
    BrowserEvents events_;
    ComPointer<IOleObject> object_;
    ComPointer<IWebBrowser2> browser_;
    ComPointer<IOleInPlaceObject> inPlace_;
    ComPointer<IConnectionPoint> eventPoint_;
    DWORD eventCookie_ = 0;
};

// Keys reach the focused control's window without passing the program;
// this hook gives the engine its look at them first, as a browser host's
// message loop would.
LRESULT CALLBACK keyHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    // A message that is only peeked at stays in the queue and comes by again, so keys are handled
    // just when they are removed; otherwise the engine would act on one key twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message >= WM_KEYFIRST &&
        message->message <= WM_KEYLAST) {
        for (BrowserView* view : liveViews()) {
            if (view->translate(*message)) {
                // A hook of this kind cannot drop a message, so a taken key is turned into one
                // that does nothing when the program's loop dispatches it.
                message->message = WM_NULL;
                break;
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// A colour-keyed popup owned by the skin window: it stays above it, goes
// with it to the task bar and back, and is no window of its own there.
class BrowserPageWindow : public PageWindow {
  public:
    // Starts at the owner's position and size but hidden, since WS_VISIBLE is not set; show()
    // brings it up without taking the activation.
    explicit BrowserPageWindow(HWND owner) {
        RECT frame{};
        ::GetWindowRect(owner, &frame);
        window_ = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kPageWindowClass, L"",
                                    WS_POPUP | WS_CLIPCHILDREN, frame.left, frame.top,
                                    frame.right - frame.left, frame.bottom - frame.top, owner,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
        // A layered window stays invisible until its attributes are set.
        if (window_) {
            ::SetLayeredWindowAttributes(window_, kSeeThrough, 0, LWA_COLORKEY);
        }
    }
    ~BrowserPageWindow() override {
        if (window_) {
            ::DestroyWindow(window_);
        }
    }
    BrowserPageWindow(const BrowserPageWindow&) = delete;
    BrowserPageWindow& operator=(const BrowserPageWindow&) = delete;

    bool ok() const { return window_ != nullptr; }

    // The view's container is a child of window_ and is destroyed along with it. The view keeps a
    // reference to events, which therefore has to outlive it.
    std::unique_ptr<PageView> createView(PageViewEvents& events) override {
        return std::make_unique<BrowserView>(window_, events);
    }
    void moveTo(int x, int y) override {
        ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void show() override { ::ShowWindow(window_, SW_SHOWNOACTIVATE); }
    void hide() override { ::ShowWindow(window_, SW_HIDE); }

  private:
    HWND window_ = nullptr;
};

// A class that already exists counts as success, so a second maker can be created in the same
// process. Once registered, the class owns the brush; a null background means the system does not
// erase the window.
bool registerClass(const wchar_t* name, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

class BrowserPageWindowMaker : public PageWindowMaker {
  public:
    // The hook covers only the calling thread, which is why it needs no module handle, and it ends
    // with this object. Views that outlive the maker no longer get their keys through keyHook.
    BrowserPageWindowMaker()
        : hook_(::SetWindowsHookExW(WH_GETMESSAGE, &keyHook, nullptr, ::GetCurrentThreadId())) {}
    ~BrowserPageWindowMaker() override {
        if (hook_) {
            ::UnhookWindowsHookEx(hook_);
        }
    }
    BrowserPageWindowMaker(const BrowserPageWindowMaker&) = delete;
    BrowserPageWindowMaker& operator=(const BrowserPageWindowMaker&) = delete;

    std::unique_ptr<PageWindow> createPageWindow(SkinWindow& owner) override {
        HWND ownerWindow = windowHandleOf(owner);
        if (!ownerWindow || !engineInstalled()) {
            return nullptr;
        }
        auto window = std::make_unique<BrowserPageWindow>(ownerWindow);
        if (!window->ok()) {
            return nullptr;
        }
        return window;
    }

  private:
    // The control and the engine that draws its documents are made once to
    // see that they can be (Wine's control is there without an engine);
    // without them the launcher goes on without its pages.
    static bool engineInstalled() {
        // Both objects serve only as a test and are released on return.
        ComPointer<IOleObject> control;
        ComPointer<IUnknown> document;
        HRESULT result = ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IOleObject, control.outVoid());
        if (SUCCEEDED(result)) {
            result = ::CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        document.outVoid());
        }
        if (FAILED(result)) {
            char code[16];
            // Eight hex digits after 0x make ten characters and the terminator, which fits in 16:
            // a class that is not registered gives 0x80040154.
            std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
            reportFailure(std::string("No browser control (error ") + code +
                          "): the launcher shows no pages");
            return false;
        }
        return true;
    }

    HHOOK hook_;
};

}  // namespace

std::unique_ptr<PageWindowMaker> createBrowserPageWindowMaker() {
    if (!registerClass(kPageWindowClass, ::CreateSolidBrush(kSeeThrough)) ||
        !registerClass(kViewClass, nullptr)) {
        return nullptr;
    }
    return std::make_unique<BrowserPageWindowMaker>();
}

}  // namespace platform::win32
