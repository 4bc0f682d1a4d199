// The main window's side of the remote view: its start with the control thread and its setup.
#include "Clock.h"
#include "ControlThread.h"
#include "Fernzugriff.h"
#include "FernzugriffDlg.h"
#include "OrventoFrame.h"
#include "RemoteAccess.h"
#include "RemoteBridge.h"

void OrventoFrame::StartRemote() {
    remote = std::make_unique<RemoteAccess>();
    // Called on the broker client's thread: the command only queues for the control.
    remote->onCommand = [](const RemoteCommand& c) {
        Steuerung.Post([c] { ApplyRemoteCommand(c); });
    };
    remote->onCounter = [](const std::string& topic, int64_t wh) {
        Steuerung.Post([topic, wh] { ApplyCounterFloor(topic, wh); });
    };
    RemoteAccess* access = remote.get();
    Steuerung.SetObserver([access, builder = RemoteStateBuilder()](const Snapshot& s) mutable {
        access->Publish(builder.From(s, Clock::MonoMs()));
    });
    remote->Apply(Fernzugriff::Load());
}

void OrventoFrame::OnFernzugriff(wxCommandEvent&) {
    Fernzugriff settings = Fernzugriff::Load();
    if (!EditFernzugriff(this, settings)) return;
    // A saved change takes effect at once, without a restart.
    if (remote) remote->Apply(settings);
}
