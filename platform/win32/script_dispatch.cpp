/*
 * Lets script in a browser page call into the program by name through COM. GetIDsOfNames turns a
 * member's name into its place in the events' list, and Invoke turns that number back into the
 * name, checks the document's address and hands the arguments on as text. Both fetch the list
 * anew, so its order must stay the same between the two calls.
 */
#include "platform/win32/script_dispatch.h"

#include <oleauto.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform::win32 {

namespace {

// A script argument as text; numbers and the like in their text form, and
// whatever has none as an empty text.
std::string argumentText(const VARIANT& argument) {
    if (V_VT(&argument) == VT_BSTR) {
        return V_BSTR(&argument) ? narrow(V_BSTR(&argument)) : std::string();
    }
    VARIANT text;
    ::VariantInit(&text);
    std::string result;
    // Converts into a separate variant, so the caller's argument stays as it was; the number 5
    // becomes "5".
    if (SUCCEEDED(::VariantChangeType(&text, const_cast<VARIANT*>(&argument), 0, VT_BSTR)) &&
        V_BSTR(&text)) {
        result = narrow(V_BSTR(&text));
    }
    ::VariantClear(&text);
    return result;
}

void answerTrue(VARIANT* result) {
    if (result) {
        ::VariantClear(result);
        V_VT(result) = VT_BOOL;
        // 1, not VARIANT_TRUE: the pages were written against this value.
        V_BOOL(result) = 1;
    }
}

}  // namespace

ScriptDispatch::ScriptDispatch(PageViewEvents& events, std::function<std::string()> documentUrl)
    : events_(events), documentUrl_(std::move(documentUrl)) {}

HRESULT ScriptDispatch::QueryInterface(REFIID id, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(id, IID_IDispatch) || IsEqualIID(id, IID_IUnknown)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ScriptDispatch::AddRef() {
    return static_cast<ULONG>(++references_);
}

// Nothing is deleted at zero, because the owner, not the count, decides the lifetime.
ULONG ScriptDispatch::Release() {
    return static_cast<ULONG>(--references_);
}

HRESULT ScriptDispatch::GetTypeInfoCount(UINT* count) {
    if (count) {
        *count = 0;
    }
    return E_NOTIMPL;
}

HRESULT ScriptDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT ScriptDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) {
        return E_INVALIDARG;
    }
    const std::string name = names[0] ? narrow(names[0]) : std::string();
    const std::vector<std::string> members = events_.scriptMembers();
    DISPID id = DISPID_UNKNOWN;
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i] == name) {
            // Ids start at 1 because 0 is DISPID_VALUE, the default member.
            id = static_cast<DISPID>(i + 1);
            break;
        }
    }
    for (UINT i = 0; i < count; ++i) {
        ids[i] = id;
    }
    return id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT ScriptDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                               VARIANT* result, EXCEPINFO*, UINT*) {
    const std::vector<std::string> members = events_.scriptMembers();
    // The range test comes first, so members[id - 1] below stays within the list. A refused call
    // still reports S_OK and leaves result untouched, so the script sees no error.
    if (id < 1 || static_cast<size_t>(id) > members.size() ||
        !events_.allowsScript(documentUrl_())) {
        return S_OK;
    }
    // Script engines may set both flags for one call, so the method flag is tested first and the
    // call wins over the read.
    if (!(flags & DISPATCH_METHOD)) {
        if (flags & DISPATCH_PROPERTYGET) {
            answerTrue(result);
        }
        return S_OK;
    }
    // The block holds the last argument first.
    std::vector<std::string> arguments;
    if (parameters) {
        // For f("a", "b") the block holds "b" at 0 and "a" at 1; counting down from 2 hands on
        // "a", "b".
        for (UINT i = parameters->cArgs; i > 0; --i) {
            arguments.push_back(argumentText(parameters->rgvarg[i - 1]));
        }
    }
    const std::optional<bool> answer = events_.onScriptCall(members[id - 1], arguments);
    // No answer and a false one look the same to the page: result is left as it came.
    if (answer && *answer) {
        answerTrue(result);
    }
    return S_OK;
}

}  // namespace platform::win32
