#pragma once

#include <string>
#include <vector>

// The scripts behind window.external in WebKitGTK, both injected into the
// top-level document only, before any script of the page.
//
// The page's own world gets window.external itself. A call goes as an event
// on the document, which a frame of another origin cannot reach, to the
// relay in a world of its own. Only the relay's world has the message
// handler, so no page script, in the top document or in any frame, can
// post to it directly; the relay adds the address of the document the call
// came from, which page script cannot forge there.
namespace platform {

// The message handler, registered in the relay's world only.
constexpr char kExternalMessageHandler[] = "velaExternal";
constexpr char kExternalRelayWorld[] = "vela-bridge";

// window.external with members, of which probes are the value true (as a
// page reads them) and the others functions (as a page calls them) that
// still compare loosely equal to true: script has no value that is both
// true and callable. A call answers true at once, as the launcher's answer
// never depends on what the call does; what page script changes later
// cannot touch the functions captured here.
std::string externalScript(const std::vector<std::string>& members,
                           const std::vector<std::string>& probes);

// Posts {member, args, document} to the message handler for each call.
std::string externalRelayScript();

}  // namespace platform
