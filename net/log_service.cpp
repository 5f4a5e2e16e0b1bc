#include "net/log_service.h"

#include <memory>

#include "base/log.h"
#include "base/log_datagram.h"
#include "base/log_out.h"
#include "base/paths.h"
#include "base/vfile.h"
#include "net/udp_stack.h"
#include "platform/files.h"
#include "platform/owner_only_file.h"

namespace {

constexpr uint64_t kLogFileLimit = 1000000;

TimeVal (*theClock)() = &TimeVal::now;

// Every field is written by startLogging and setLevelSinks before other
// threads log, and only read afterwards.
class LogService final : public mw::LogSinkSet {
  public:
    void openFile(const std::string& path) {
        if (!makeParentDirs(path)) {
            return;
        }
        auto size = platform::fileSizeOf(path);
        bool fresh = !size || *size > kLogFileLimit;
        // Lines may name users and hosts; other users of the machine have
        // no business reading them.
        fileOn_ = platform::makeOwnerOnlyFile(path) &&
                  file_.open(path, fresh ? VFile::kCreate : VFile::kAppend);
    }

    void openLogServer(const std::string& server) { logServerOn_ = logServer_.open(server); }

    void setLevelSinks(int32_t level, const std::string& text) {
        for (RefPtr<mw::CLogOut>& out : logOutTable_) {
            if (!out) {
                out = new mw::CLogOut;
            }
            out->setLevelSinks(level, text);
        }
    }

    void dispatch(int32_t category, int32_t level, const char* text) {
        if (category >= 0 && category < kLogCategoryCount && logOutTable_[category]) {
            logOutTable_[category]->writeLine(category, level, text, *this);
        }
    }

    bool isOn(int32_t sink) const override {
        switch (sink) {
            case mw::kFileSink:
                return fileOn_;
            case mw::kLogServerSink:
                return logServerOn_;
            case mw::kReportServerSink:
                return reportServerOn_;
        }
        return false;
    }

    TimeVal now() const override { return theClock(); }

    void emit(int32_t sink, int32_t category, int32_t level, const std::string& line) override {
        if (sink == mw::kFileSink) {
            writeFile(line);
            return;
        }
        const UdpStack& server = sink == mw::kLogServerSink ? logServer_ : reportServer_;
        if (server.isOpen() && server.canSend()) {
            server.send(buildLogDatagram(category, level, line));
        }
    }

  private:
    // One fwrite per line whenever the stream takes it all, so that the
    // stream's own lock keeps lines of different threads apart.
    void writeFile(const std::string& line) {
        size_t written = 0;
        while (written < line.size()) {
            size_t n = std::fwrite(line.data() + written, 1, line.size() - written, file_.handle);
            if (n == 0) {
                return;
            }
            written += n;
        }
    }

    RefPtr<mw::CLogOut> logOutTable_[kLogCategoryCount];
    VFile file_;
    UdpStack logServer_;
    UdpStack reportServer_;  // no configuration of this system opens it
    bool fileOn_ = false;
    bool logServerOn_ = false;
    bool reportServerOn_ = false;
};

std::unique_ptr<LogService> theService;

void dispatchLine(int32_t category, int32_t level, const char* text) {
    theService->dispatch(category, level, text);
}

// Lines logged while the process exits must not reach a service whose
// destructor already ran.
struct ServiceReset {
    ~ServiceReset() { stopLoggingForTesting(); }
} theServiceReset;

}  // namespace

void startLogging(const std::optional<std::string>& filePath, const std::string& logServer) {
    if (theService) {
        return;
    }
    theService = std::make_unique<LogService>();
    setLogHook(&dispatchLine);
    if (filePath) {
        theService->openFile(*filePath);
    }
    theService->openLogServer(logServer);
}

void setLevelSinks(int32_t level, const std::string& text) {
    if (theService) {
        theService->setLevelSinks(level, text);
    }
}

void stopLoggingForTesting() {
    if (logHook() == &dispatchLine) {
        setLogHook(nullptr);
    }
    theService.reset();
}

void setLogClockForTesting(TimeVal (*clock)()) {
    theClock = clock ? clock : &TimeVal::now;
}
