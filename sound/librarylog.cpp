#include "sound/librarylog.h"

#include <glib.h>

#include <mutex>

namespace pictone {

namespace {

void IgnoreMessage(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* /*message*/,
                   gpointer /*data*/) {}

GLogWriterOutput IgnoreStructuredMessage(GLogLevelFlags /*level*/, const GLogField* /*fields*/,
                                         gsize /*count*/, gpointer /*data*/) {
    return G_LOG_WRITER_HANDLED;
}

// The domains whose messages the libraries under FluidSynth send: libinstpatch logs without a
// domain of its own (NULL); GLib and GObject under theirs.
constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "GLib-GIO", "GModule", "libInstPatch"};

}  // namespace

void SilenceLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels =
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        // g_log() calls: a handler for the domains named, the default handler for the rest.
        g_log_set_default_handler(IgnoreMessage, nullptr);
        g_log_set_handler(nullptr, levels, IgnoreMessage, nullptr);
        for (const char* domain : kDomains) {
            g_log_set_handler(domain, levels, IgnoreMessage, nullptr);
        }
        // g_log_structured() calls, and whatever a library's own handler passes on to the writer.
        g_log_set_writer_func(IgnoreStructuredMessage, nullptr, nullptr);
    });
}

}  // namespace pictone
