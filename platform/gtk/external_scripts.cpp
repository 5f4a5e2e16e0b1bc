/*
 * Generates the two scripts that carry a call on window.external from the page to the native
 * message handler. The page's script turns a call into a JSON string inside a custom event on the
 * document; the relay's script listens for that event, checks its shape and posts it on. Both take
 * the event name from kCallEvent, so the two ends cannot drift apart.
 */
#include "platform/gtk/external_scripts.h"

namespace platform {

namespace {

// The event that carries a call from the page's world to the relay.
constexpr char kCallEvent[] = "vela-external-call";

// Quotes text as a script string literal.
std::string scriptString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // For example, a"b becomes "a\"b" with the quotes around it included.
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string scriptArray(const std::vector<std::string>& texts) {
    std::string items;
    for (const std::string& text : texts) {
        // A quoted item has at least its two quotes, so items is empty only before the first one,
        // even if a text is empty. No texts give [].
        items += (items.empty() ? "" : ",") + scriptString(text);
    }
    return "[" + items + "]";
}

}  // namespace

std::string externalScript(const std::vector<std::string>& members,
                           const std::vector<std::string>& probes) {
    // In a comparison such as external.name == true, Symbol.toPrimitive turns the function into
    // true. The property is defined without writable or configurable, so the page can neither
    // replace nor delete it.
    return "(function () {\n"
           "  var target = document, dispatch = EventTarget.prototype.dispatchEvent;\n"
           "  var CallEvent = CustomEvent, stringify = JSON.stringify, text = String;\n"
           "  var probes = " +
           scriptArray(probes) +
           ", external = {};\n"
           "  " +
           scriptArray(members) +
           ".forEach(function (name) {\n"
           "    if (probes.indexOf(name) >= 0) {\n"
           "      external[name] = true;\n"
           "      return;\n"
           "    }\n"
           "    var member = function () {\n"
           "      var args = [];\n"
           "      for (var i = 0; i < arguments.length; ++i) args[i] = text(arguments[i]);\n"
           "      dispatch.call(target, new CallEvent(" +
           scriptString(kCallEvent) +
           ",\n"
           "          {detail: stringify({member: name, args: args})}));\n"
           "      return true;\n"
           "    };\n"
           "    member[Symbol.toPrimitive] = function () { return true; };\n"
           "    external[name] = member;\n"
           "  });\n"
           "  Object.defineProperty(window, 'external', {value: Object.freeze(external)});\n"
           "})();\n";
}

std::string externalRelayScript() {
    // A detail that is not JSON, or lacks a string member or an array of args, is dropped without
    // an answer, since page script can dispatch this event too.
    return "document.addEventListener(" + scriptString(kCallEvent) +
           ", function (event) {\n"
           "  var call;\n"
           "  try { call = JSON.parse(event.detail); } catch (e) { return; }\n"
           "  if (!call || typeof call.member !== 'string' || !Array.isArray(call.args)) return;\n"
           "  window.webkit.messageHandlers." +
           std::string(kExternalMessageHandler) +
           ".postMessage({member: call.member,\n"
           "      args: call.args.map(String), document: location.href});\n"
           "}, true);\n";
}

}  // namespace platform
