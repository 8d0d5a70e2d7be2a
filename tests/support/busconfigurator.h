// The interactive bus configurator on the memory console: a program folder
// with the shipped device descriptions and message texts, a project folder
// whose configuration a test may write first, the configurator's session
// opened as its page item opens it (mode 0), and key scripts run through
// the session's loop.  The session's records are freed and the run's
// tables and summary put back when the test ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "busimage.h"
#include "busmodel.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "ctrlcfg/ctrlcfg.h"

namespace testing_support {

// Keys of the configurator's scripts besides those of keyfeeder.h.
namespace buskeys {
plat::InputEvent function(int n);  // F1 .. F10
inline const plat::InputEvent kDel = keyEvent(0, 83, false, false, false, true);
}  // namespace buskeys

// The side tables of the run (comments, MFP, ADD) back to their defaults,
// as read from a project without side files.
void resetBusSideTables(BusSession& session);

class BusConfiguratorFixture : public BusScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The console's lines (25, 43 or 50); call before SetUp.
    void screenSize(int16_t rows) {
        console.setSize(80, rows);
        console.setLargestWindow(80, rows);
    }

    // A project file written before the session opens ("KR_LNK.KN0", side
    // files); its path.
    std::string writeProjectFile(const std::string& name, const std::string& bytes);
    std::string projectFile(const std::string& name) const { return project_->file(name); }
    bool projectFileExists(const std::string& name) const;
    // The project's configuration written from the image parts, or as
    // saving writes the model of a builder.
    void writeConfiguration(const BusImageParts& parts);
    void writeConfiguration(BusModelBuilder& builder, const char* name = kWorkingImageName);

    // Opens the session by openBusConfig in the mode (0 offline, 201 online
    // with its flags); its result.
    uint16_t open(uint16_t mode = 0, uint16_t flags = 0);
    // Runs busConfigSession with the keys given at its waits (atWait sees
    // each wait, as feedKeys gives it); the session's result.  The session
    // is opened first when it is not open.
    uint16_t run(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait = {});
    // Frees an open session as leaving the configurator does.
    void close();

    BusSession& session() { return project_->session(); }
    SessionRecord& project() { return project_->record(); }
    BusConfigModel& model() { return *session().model; }
    BusView& view(uint16_t slot) { return *session().views[slot]; }
    bool viewOpen(uint16_t slot) const;
    // The screen's last row (the foot line), and the numbers of the function
    // keys the soft-key bar offers there.
    std::string footLine() const;
    std::vector<int> softKeysShown() const;
    // The trace of the calls noted since the last clear, and whether an
    // entry is in it.
    std::vector<std::string> trace() const;
    bool traced(const std::string& entry) const;

private:
    std::unique_ptr<BusProject> project_;
    ControllerParameters* savedDbHeader_ = nullptr;
    ControllerParameters savedParams_{};
    SessionRecord* savedProject_ = nullptr;
    uint16_t savedRequest_ = 0;
    uint16_t savedRepaint_ = 0;
    uint8_t savedSummary_[kBusConfigSummaryBytes] = {};
};

}  // namespace testing_support
