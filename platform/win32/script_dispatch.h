#pragma once

#include <windows.h>
// Automation types after the Windows ones.
#include <oaidl.h>

#include <functional>
#include <string>

#include "platform/page_view.h"

namespace platform::win32 {

// window.external of the pages in the system's browser control: the
// members the events name, with ids 1, 2, ... in their order. Texts from
// script (BSTR) reach the events in UTF-8, so no letter is lost to the
// system's code page. Reading a member without calling it answers a
// boolean 1 and calls nothing, so a page can test for a member safely.
// Only a document the events allow gets anything: documentUrl tells the
// address of the control's top-level document at the moment of each call,
// so a page that has gone to another origin reaches nothing.
// Lives as long as its owner: the count only tells COM about its users.
class ScriptDispatch : public IDispatch {
  public:
    ScriptDispatch(PageViewEvents& events, std::function<std::string()> documentUrl);
    virtual ~ScriptDispatch() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    // Every slot gets the first name's id; an unknown name gets
    // DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    // Always S_OK; the exception and argument-error slots stay untouched.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO*, UINT*) override;

  private:
    PageViewEvents& events_;
    const std::function<std::string()> documentUrl_;
    LONG references_ = 0;
};

}  // namespace platform::win32
