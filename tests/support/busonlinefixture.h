// The bus configurator online against the controller simulator: the
// configuration of a model builder saved as the online working file, the
// simulator's bus given, the session opened online over one connection,
// and what the tests look at: the list cursor put on a device, the request
// codes sent since a mark and the data of a request's last frame.  Only
// test programs that link the simulator include this header.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "busconfigurator.h"
#include "buscfg/busonline.h"
#include "buscfg/configurator.h"
#include "buscfg/session.h"
#include "buscfg/views.h"
#include "controllerline.h"
#include "ui/ui.h"

namespace testing_support {

class BusOnlineFixture : public BusConfiguratorFixture {
protected:
    void TearDown() override {
        close();
        line.close();
        BusConfiguratorFixture::TearDown();
    }

    // Saves the configuration of `bus` as "KR_LNK.KNF", puts the devices on
    // the simulator's bus and opens the session online (mode 201), which
    // reads the bus bitmaps into `masks`.
    void openOnline(const std::vector<sim::Simulator::BusDevice>& devices) {
        writeConfiguration(bus, kSavedImageName);
        line.sim.setBusDevices(devices);
        ASSERT_TRUE(line.open(project()));
        session().request = line.context;
        session().deviceMasks = &masks;
        ASSERT_EQ(open(201, kBusOnline), 0);
    }

    // Puts the list cursor on a device.
    void cursorOn(uint16_t address) {
        BusView& list = view(kListView);
        list.handler(list, kViewPrepare);
        list.drawFrom = static_cast<int16_t>(address);
        list.handler(list, -7);
    }
    // The request codes sent since the last mark, without the connect.
    std::vector<int> requestsSinceMark() const {
        std::vector<int> codes = line.requestCodes();
        codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, codes.size())));
        return codes;
    }
    void mark() { mark_ = line.requestCodes().size(); }
    // The data of the last frame of a request.
    std::vector<uint8_t> lastData(uint8_t code) const {
        std::vector<uint8_t> data;
        for (const sim::Frame& f : line.sim.receivedFrames())
            if (f.code() == code && f.kind() != 3 && f.kind() != 4) data = f.data;
        return data;
    }

    BusModelBuilder bus;
    BusDeviceMasks masks;
    ControllerLine line;

private:
    size_t mark_ = 0;
};

}  // namespace testing_support
