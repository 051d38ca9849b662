/*
 * Runs the connection to one instrument and turns commands into queue entries that a runner works
 * off one after another. A connected device is matched to a product model, its protocol versions
 * are checked, one client per protocol is made, and a start-up queue reads the partitions. After
 * that, commands pass through Execute, which either queues them or runs them inside the call.
 * Answers from the clients wake the waiting queue through Resume, and OnQueueFinished reports the
 * end and starts pending invalidations. m_state tells which kind of queue is running, and
 * m_connection changes when a connection ends, so that code returning from a callback or a message
 * box can notice it.
 */
#include "kestor/protocolmanager/manager.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanager/sound_names.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/invalidate.h"
#include "kestor/protocolmanager/notifyer.h"
#include "kestor/protocolmanager/port_manager.h"
#include "kestor/protocolmanager/queue_runner.h"
#include "kestor/protocolmanager/request_queue.h"
#include "kestor/usb/port_usb.h"

#include <algorithm>

namespace Kestor::ProtocolManager {

using namespace Kestor::FileManager;
using Kestor::Product::CProductBase;

namespace {

// Used by managers whose setup names no user interface of its own. The pointer is not owned, so
// the object has to outlive its use here or be replaced through SetDefaultUI.
IManagerUI* s_defaultUI = nullptr;

// The notifications' destination while no instrument is set up.
CNullCallback& DummyNotifyer()
{
    // One object shared by all managers, made on first use, so that GetNotifier has something to
    // return without a connection.
    static CNullCallback dummy;
    return dummy;
}

wxString WebSiteSentence()
{
    return "Please visit " + Kestor::Product::GetMakerWebAddress() + " for the latest software updates.";
}

// The text on the instrument's display for an operation of a command kind.
wxString DisplayText(std::uint32_t kind)
{
    switch (kind) {
    case CMD_DOWNLOAD:
        return "Downloading...";
    case CMD_UPLOAD:
        return "Uploading...";
    case CMD_DELETE:
        return "Deleting...";
    case CMD_CLEAN:
        return "Cleaning...";
    case CMD_FORMAT:
        return "Formatting...";
    case CMD_CONVERT:
        return "Converting...";
    default:
        // Sixteen blanks overwrite the text of an earlier operation when the command kind has no
        // text of its own.
        return wxString(' ', 16);
    }
}

bool HasDisplayText(std::uint32_t kind)
{
    // These are the kinds DisplayText has a text for. A kind added there has to be added here too,
    // or QueryCancel does not move the display's bar for it.
    return kind == CMD_DOWNLOAD || kind == CMD_UPLOAD || kind == CMD_DELETE || kind == CMD_CLEAN ||
           kind == CMD_FORMAT || kind == CMD_CONVERT;
}

// The file manager's partitions as the models read them.
class CPartitionSource : public Kestor::Product::IPartitionSource, public IPostInfoHookHost {
public:
    // Keeps a reference to the file manager and copies nothing, so an object of this class must
    // not outlive it. OnPartitionListReceived uses one just for the length of a call.
    explicit CPartitionSource(CFileManager& fm) : m_fm(fm) {}
    std::uint32_t GetPartitionCount() const override { return m_fm.GetPartitionCount(); }
    wxString GetPartitionName(std::uint32_t index) const override { return m_fm.GetPartitionName(index); }
    void SetPostInfoHook(std::uint32_t index, std::weak_ptr<IPostInfoHook> hook) const override
    {
        // An index without a partition is passed over, and the hook is dropped.
        if (CPartition* p = m_fm.GetPartition(index))
            p->SetPostInfoHook(std::move(hook));
    }

private:
    CFileManager& m_fm;
};

// Lets the product's content checks work on a file record. It is a view and no copy: a status set
// through it changes the file in the partition itself.
class CContentFile : public Kestor::Product::IContentFile {
public:
    explicit CContentFile(CFile& file) : m_file(file) {}
    std::uint32_t GetStatus() const override { return static_cast<std::uint32_t>(m_file.GetStatus()); }
    void SetStatus(std::uint32_t status) override { m_file.SetStatus(static_cast<std::int32_t>(status)); }
    Kestor::FileStream::CTag GetTypeTag() const override { return m_file.meta.GetTypeTag(); }
    std::uint32_t GetVersion() const override { return static_cast<std::uint32_t>(m_file.meta.GetVersion()); }

private:
    CFile& m_file;
};

// Presents a partition to the product's checks as a list with indexes. The list is taken once, in
// the order of the file map, and refers to the files there, so it must not be used after the map
// has lost one of them.
class CContentPartition : public Kestor::Product::IContentPartition {
public:
    explicit CContentPartition(const CPartition& partition)
    {
        for (const auto& [location, file] : partition.GetFileMap())
            m_files.emplace_back(*file);
    }
    std::uint32_t GetFileCount() const override { return static_cast<std::uint32_t>(m_files.size()); }
    // An index past the end throws std::out_of_range, because at() checks it.
    Kestor::Product::IContentFile& GetFile(std::uint32_t index) override { return m_files.at(index); }

private:
    std::vector<CContentFile> m_files;
};

} // namespace

void SetDefaultUI(IManagerUI* ui)
{
    s_defaultUI = ui;
}

IManagerUI* GetDefaultUI()
{
    return s_defaultUI;
}

// ---- construction ---------------------------------------------------------------

CManager::CManager(const Kestor::USB::SDeviceFilter& filter, std::uint32_t protocols, std::int32_t featureMask,
                   Kestor::ProtocolManager::ICallback* callback, IProgress* progress, const CManagerOptions& options,
                   std::int32_t portManagerKind, const SManagerSetup& setup)
    : m_progress(progress), m_callback(callback), m_options(options), m_portManagerKind(portManagerKind),
      m_filter(filter), m_protocols(protocols), m_setup(setup)
{
    // The feature handler, the batcher and the answer timer are made before the port manager,
    // because a device it reports leads to OnProductConnected, which uses them.
    m_featureHandler = std::make_unique<CFeatureHandler>(featureMask, this);
    m_featureHandler->SetUI(setup.featureUI);
    const TimerFactory timers = setup.timers ? setup.timers : MakeToolkitTimers();
    m_invalidate = std::make_unique<CInvalidate>(this, timers);
    m_answerTimer = timers([this] { OnAnswerTimeout(); });
    CSoundNameRegistry::Get();
    // A kind that is neither of the two leaves the manager without a port manager, which is why
    // later code tests the pointer before asking for a port.
    if (portManagerKind == PORT_MANAGER_SINGLE)
        m_portManager = std::make_unique<CPortManager>(this, filter, setup);
    else if (portManagerKind == PORT_MANAGER_MULTI)
        m_portManager = std::make_unique<CPortManagerMulti>(this, filter, setup);
}

CManager::~CManager()
{
    // Deferred calls hold this object's address, so they are dropped before anything else is taken
    // apart.
    m_deferred.DeletePendingEvents();
    m_featureHandler.reset();
    m_invalidate->Reset();
    // The runner goes before the connection, since its entries refer to the file manager and the
    // protocol clients, and before the answer timer, whose plain pointer it holds.
    m_runner.reset();
    ReleaseConnection();
    m_portManager.reset();
    // The batcher can go no earlier, because ReleaseConnection above still resets it.
    m_invalidate.reset();
    m_answerTimer.reset();
}

// Deletes what belongs to one connection: the file manager, the listeners' distributor and the
// protocol clients. The callers delete the runner first, because queue entries hold references to
// these objects. The upload folder is kept for the next connection.
void CManager::ReleaseConnection()
{
    m_invalidate->Reset();
    m_fileManager.reset();
    m_notifyer.reset();
    m_uiManager.reset();
    m_instrCtrl.reset();
    m_midix.reset();
}

IManagerUI* CManager::GetUI() const
{
    return m_setup.ui ? m_setup.ui : s_defaultUI;
}

// Without a user interface the text goes to the callback as an error, and the icon is lost. With
// neither, the message is dropped.
void CManager::ShowMessage(const wxString& message, const wxString& caption, int icon)
{
    if (IManagerUI* ui = GetUI())
        ui->ShowMessage(message, caption, icon, false);
    else if (m_callback)
        m_callback->ShowError(message, caption);
}

// Chooses who hears the file manager: a running feature first, then the attached listeners, then
// the dummy. The result is never null, so callers use it without a test, but they should ask again
// each time, because a feature may start or end between two calls.
Kestor::FileManager::ICallback* CManager::GetNotifier()
{
    if (Kestor::FileManager::Feature::CFeatureBase* feature = m_featureHandler->GetActiveNotifier())
        return feature;
    if (m_notifyer)
        return m_notifyer.get();
    return &DummyNotifyer();
}

// ---- connection -----------------------------------------------------------------

void CManager::OnProductConnected()
{
    m_invalidate->Reset();
    // Stays false until the protocols are agreed on, so that RequestQuit sends no goodbye sequence
    // to an instrument that was turned down.
    m_connected = false;
    const Kestor::USB::SDeviceInfo& info = m_portManager->GetDeviceInfo();
    Kestor::Product::SCaps caps;
    caps.productId = info.GetProductId();
    caps.osVersion = info.GetOsVersion();
    caps.buildNumber = info.GetBuildNumber();
    caps.fileTransferVersion = info.GetProtocolVersion(12);
    caps.hardwareValue = info.GetHardwareValue();
    // Zero means that a model was made for the device. Code 1 stands for an unknown product and
    // code 2 for an OS version that is not supported; any other code gets the general text.
    const std::uint32_t made = Kestor::Product::SetCurrentProduct(caps);
    if (made != 0) {
        wxString message;
        if (made == 1)
            message = "Connected product is not supported. Please check about box for supported products.";
        else if (made == 2)
            message = wxString::Format("The OS version of the connected %s is not supported.\n\nPlease check about "
                                       "box for supported OS versions.",
                                       wxString::FromUTF8(info.GetProductName()));
        else
            message = "Unable to connect product. Unknown error.";
        message += "\n\n" + WebSiteSentence();
        // The instrument can be unplugged while the error is on show. OnProductDisconnected then
        // raises m_connection, and the device is not dropped a second time.
        const std::uint64_t connection = m_connection;
        if (m_progress)
            m_progress->ShowError(message, "Product Not Supported");
        if (connection == m_connection)
            DropDevice();
        return;
    }
    if (!NegotiateProtocols()) {
        DropDevice();
        return;
    }
    wxString line = wxString::Format("Connected to %s v%.02f", wxString::FromUTF8(info.GetProductName()),
                                     info.GetOsVersion() / 100.0);
    // An odd OS version also shows its build number: 305 with build 12 gives "v3.05 b12", while
    // 304 gives just "v3.04".
    if (info.GetOsVersion() % 2 == 1)
        line += wxString::Format(" b%d", static_cast<int>(info.GetBuildNumber()));
    // Set before the start-up queue begins, so from here on a quit request is refused while that
    // queue runs and gets the goodbye sequence afterwards.
    m_connected = true;
    m_callback->SetStatusText(line, STATUS_CONNECTION);
    m_callback->SetStatusText("Synchronizing...", STATUS_TEXT);
    QueueStartup();
}

void CManager::DropDevice()
{
    if (m_portManager)
        m_portManager->DropDevice();
}

// Checks each protocol the mask asks for and makes its client when the version fits. A failure
// does not stop the checks, so that the report given to the callback names all the protocols that
// do not fit. False means that the connection cannot be used, and the caller drops the device.
bool CManager::NegotiateProtocols()
{
    const Kestor::USB::SDeviceInfo& info = m_portManager->GetDeviceInfo();
    Kestor::Port::CPortUSB* usb = m_portManager->GetPort();
    // Null without a port; the clients are then made with a null port.
    Druvo::Port::CPortBase* port = usb ? static_cast<Druvo::Port::CPortUSBBase*>(usb) : nullptr;
    wxString report = wxString::Format("The connected %s (v%.2f) does not support required protocols:\n\n",
                                       wxString::FromUTF8(info.GetProductName()), info.GetOsVersion() / 100.0);
    bool ok = true;
    if (m_protocols & PROTOCOL_FILE_TRANSFER) {
        const int version = static_cast<int>(info.GetProtocolVersion(12));
        if (!info.IsProtocolSupported(12)) {
            report += "FileTransfer protocol is not supported.\n";
            ok = false;
        } else if (version < 3 || version > 10) {
            report += wxString::Format("FileTransfer protocol v%d (or minimum V%d) is required, v%d was found.\n", 10,
                                       3, version);
            // Tells which side is too old: version 2 lies below the range of 3 to 10 and points to
            // the instrument, version 11 lies above it and points to this program.
            report += version <= 10 ? "(Vesk instrument OS seems outdated)\n" : "(Vesk Sound Manager seems outdated)\n";
            ok = false;
        } else {
            // The old client is deleted before the new one is built. A plain assignment would
            // build the new one first, while the old one still held the protocol's place on the
            // port. The other clients below follow the same order.
            m_fileManager.reset();
            CProductBase* product = Kestor::Product::GetCurrentProduct();
            // Taken from the model for each connection, because the next instrument may follow
            // another naming rule. Without a model the option is off.
            m_options.replaceSameName = product && product->HasUniqueFileNames();
            m_fileManager = std::make_unique<CFileManager>(port, m_options);
            if (product)
                m_fileManager->SetConvert(&product->GetConverter());
            m_fileManager->SetHack(this);
            // The manager hears the file manager from the start, not only once
            // a view attached: its queue waits for the file manager's answers.
            m_fileManager->SetListener(this);
            // Carries the folder chosen during an earlier connection over to the new file manager.
            m_fileManager->SetUploadFolder(m_uploadFolder);
            // Versions 3 to 9 are handed over; for version 10 the file manager keeps the setting
            // it was built with.
            if (version != 10)
                m_fileManager->SetProtocolVersion(static_cast<std::uint32_t>(version));
            // A new distributor starts without listeners, so views have to attach again after each
            // connection.
            m_notifyer = std::make_unique<CNotifyer>(m_progress);
        }
    }
    if (m_protocols & PROTOCOL_USER_INTERFACE) {
        const int version = static_cast<int>(info.GetProtocolVersion(6));
        if (!info.IsProtocolSupported(6)) {
            report += "UI Protocol is not supported";
            ok = false;
        } else if (version != 1) {
            report += wxString::Format("UI protocol v%d is required, v%d was found.\n", 1, version);
            ok = false;
        } else {
            m_uiManager.reset();
            m_uiManager = std::make_unique<Kestor::UIManager::CUIManager>(port);
            m_uiManager->SetCallback(this);
        }
    }
    if (m_protocols & PROTOCOL_MIDI_EXTENSION) {
        const int version = static_cast<int>(info.GetProtocolVersion(13));
        if (!info.IsProtocolSupported(13)) {
            report += "MIDIX protocol is not supported.\n";
            ok = false;
        } else if (version != 0) {
            report += wxString::Format("MIDIX protocol v%d is required, v%d was found.\n", 0, version);
            ok = false;
        } else {
            m_midix.reset();
            m_midix = std::make_unique<Kestor::Protocol::MIDIX::CMIDIX>(port, static_cast<IMIDIX*>(this));
        }
    }
    if (m_protocols & PROTOCOL_INSTRUMENT_CONTROL) {
        const int version = static_cast<int>(info.GetProtocolVersion(10));
        if (!info.IsProtocolSupported(10)) {
            report += "Instrument Protocol is not supported";
            ok = false;
        } else if (version < 2 || version > 3) {
            report += wxString::Format("Instrument Protocol v%d is not supported", version);
            ok = false;
        } else {
            m_instrCtrl.reset();
            m_instrCtrl = std::make_unique<Kestor::Protocol::InstrCtrl::CInstrCtrl>(
                port, static_cast<std::uint32_t>(version), static_cast<IInstrCtrl*>(this));
        }
    }
    // The report is shown once, after the last check, instead of one message for each protocol.
    if (!ok) {
        report += "\n\n" + WebSiteSentence();
        m_callback->OnProtocolError(report);
    }
    return ok;
}

// Builds the queue that makes a fresh connection usable. The order matters: the partition list
// comes first because later steps work on those partitions, and the content version comes before
// invalidations and partition states, so a layout that is refused does not get that far. Display
// requests enclose the rest when that protocol is in use.
void CManager::QueueStartup()
{
    auto queue = std::make_unique<CRequestQueue>();
    Kestor::UIManager::ICommand* ui = m_uiManager.get();
    if (m_protocols & PROTOCOL_USER_INTERFACE) {
        queue->Append(std::make_unique<CUIReqInfo>(ui));
        queue->Append(std::make_unique<CUIReqBegin>(ui));
        queue->Append(std::make_unique<CUIReqText>(ui, "Synchronizing..."));
    }
    if ((m_protocols & PROTOCOL_FILE_TRANSFER) && m_fileManager) {
        queue->Append(std::make_unique<CFTReqPartList>(*m_fileManager));
        queue->Append(std::make_unique<CFTQryContentVersion>(*m_fileManager));
        queue->Append(std::make_unique<CFTReqInvalidateEnable>(*m_fileManager, true));
        queue->Append(std::make_unique<CFTReqPartStates>(*m_fileManager));
    }
    if (m_protocols & PROTOCOL_INSTRUMENT_CONTROL)
        queue->Append(std::make_unique<CInstrCtrlEnable>(m_instrCtrl.get(), true));
    if (m_protocols & PROTOCOL_MIDI_EXTENSION)
        queue->Append(std::make_unique<CMIDIXEnable>(m_midix.get(), true));
    if (m_protocols & PROTOCOL_USER_INTERFACE)
        queue->Append(std::make_unique<CUIReqEnd>(ui));
    // Set before the queue starts: the answers to the partition list and the content version are
    // ignored in any other state, and OnQueueFinished uses the state to tell a start-up from a
    // command.
    m_state = STATE_CONNECTING;
    StartQueue(std::move(queue));
}

// Ends everything that hangs on the instrument and then tells the callback and the features.
// Features and views hear of it after the clients are gone, so they find the manager unconnected
// when they call back into it.
void CManager::OnProductDisconnected()
{
    // Kept because the state is cleared at once, while the end of this method still has to know
    // whether a shutdown was running.
    const std::int32_t state = m_state;
    m_state = STATE_IDLE;
    m_connected = false;
    // Tells deferred calls, and callers waiting behind a message box, that the connection they
    // started with is gone.
    ++m_connection;
    m_invalidate->Reset();
    // The running queue ends here; its first request is reported once.
    wxString message;
    // OnIdle answers an earlier OnBusy, so it is sent at the end just when a queue was cut short.
    const bool hadQueue = m_runner != nullptr;
    if (m_runner) {
        // The message has to be fetched before the runner is deleted. It is shown after "Not
        // connected", which goes to another status field.
        message = m_runner->Abandon(ICommand::NOT_CONNECTED);
        m_runner.reset();
    }
    ReleaseConnection();
    m_downloadPartitions.clear();
    m_callback->SetStatusText("Not connected", STATUS_CONNECTION);
    m_callback->OnDisconnected();
    m_invalidate->Reset();
    m_featureHandler->OnDisconnected();
    if (!hadQueue)
        return;
    // A quit that was under way counts as done, since its queue can no longer finish. When
    // switching devices the chosen one is connected; otherwise the callback learns that it may
    // close.
    if (state == STATE_QUITTING) {
        // The shutdown cannot finish with the instrument gone: the close goes on.
        if (m_portManagerKind == PORT_MANAGER_MULTI && m_quitRequested) {
            m_quitRequested = false;
            m_portManager->ConnectChosen();
            return;
        }
        m_callback->OnQuitReady();
        return;
    }
    if (!message.empty())
        m_callback->SetStatusText(message, STATUS_TEXT);
    m_callback->OnIdle(RESULT_FAILED);
}

// Returns 0 when the quit goes ahead and 2 when a running operation forbids it. With an instrument
// in use the goodbye queue runs first and OnQueueFinished completes the quit. Without one it is
// completed inside this call, so a caller must be ready for OnQuitReady before it has the return
// value.
std::int32_t CManager::RequestQuit()
{
    Kestor::Port::CPortUSB* port = m_portManager ? m_portManager->GetPort() : nullptr;
    // Only an instrument the start-up sequence worked on is told goodbye.
    if (port && port->IsOpen() && m_connected) {
        if (m_state != STATE_IDLE) {
            ShowMessage("There is an operation in progress. Please cancel this before quitting.",
                        "Operation In Progress", IManagerUI::ICON_WARNING);
            return 2;
        }
        auto queue = std::make_unique<CRequestQueue>();
        // A client can be missing although its bit is set in the mask, so both are tested. The
        // entries switch off what the start-up queue switched on.
        if ((m_protocols & PROTOCOL_USER_INTERFACE) && m_uiManager)
            queue->Append(std::make_unique<CUIShutdownNoAck>(m_uiManager.get()));
        if ((m_protocols & PROTOCOL_INSTRUMENT_CONTROL) && m_instrCtrl)
            queue->Append(std::make_unique<CInstrCtrlEnable>(m_instrCtrl.get(), false));
        if ((m_protocols & PROTOCOL_MIDI_EXTENSION) && m_midix)
            queue->Append(std::make_unique<CMIDIXEnable>(m_midix.get(), false));
        if ((m_protocols & PROTOCOL_FILE_TRANSFER) && m_fileManager)
            queue->Append(std::make_unique<CFTReqInvalidateEnable>(*m_fileManager, false));
        // The state makes OnQueueFinished complete the quit instead of reporting idle. It has to
        // be set before StartQueue, because the queue may finish inside that call.
        m_state = STATE_QUITTING;
        StartQueue(std::move(queue));
        return 0;
    }
    if (m_portManagerKind == PORT_MANAGER_MULTI && m_quitRequested) {
        m_quitRequested = false;
        m_portManager->ConnectChosen();
    } else {
        m_callback->OnQuitReady();
    }
    return 0;
}

// The quit asked for by the multi-port manager when it changes devices. It ends in ConnectChosen,
// where a quit from outside ends in OnQuitReady.
std::int32_t CManager::Quit()
{
    // Set before the request, because RequestQuit already reads it when there is no instrument to
    // say goodbye to.
    m_quitRequested = true;
    const std::int32_t answer = RequestQuit();
    // Taken back after a refusal, or a later quit from outside would connect a device instead of
    // reporting that the program may close.
    if (answer != 0)
        m_quitRequested = false;
    return answer;
}

void CManager::ShowStatus(const wxString& text)
{
    m_callback->SetStatusText(text, STATUS_TEXT);
}

void CManager::ShowWarning(const wxString& message, const wxString& caption)
{
    ShowMessage(message, caption, IManagerUI::ICON_WARNING);
}

void CManager::ShowFeatureStatus(const wxString& text)
{
    m_callback->SetStatusText(text, STATUS_TEXT);
}

void CManager::FormatSupportedProducts(wxString& text, std::int32_t mode, const std::vector<std::int32_t>& leaveOut,
                                       const wxString& extension)
{
    // Appends one line for each product of the filter that can be created, is not left out,
    // accepts the extension if one is given, and has known OS versions. Text already in the string
    // is kept.
    for (std::uint32_t i = 0; i < m_filter.GetCount(); ++i) {
        const std::int32_t id = m_filter.GetProductId(i);
        if (std::find(leaveOut.begin(), leaveOut.end(), id) != leaveOut.end())
            continue;
        std::unique_ptr<CProductBase> model = Kestor::Product::CreateProduct(id);
        if (!model)
            continue;
        // A result other than 0 means that the partition does not take this extension, so the
        // product is not listed.
        if (!extension.empty() && model->GetPartitionByName("Samp Lib").CheckExtension(extension) != 0)
            continue;
        std::uint32_t min = 0, recommended = 0;
        if (!Kestor::Product::GetSupportedOsVersions(id, min, recommended))
            continue;
        const wxString name = model->GetName();
        IManagerUI* ui = GetUI();
        // Without a user interface a character is taken as 7 wide. Shorter names get more tabs so
        // that the versions line up: 3 characters are 21 wide and get five tabs, 10 are 70 wide
        // and get three, 11 are 77 wide and get two.
        const int width = ui ? ui->GetTextWidth(name) : static_cast<int>(name.length()) * 7;
        wxString tabs = "\t\t";
        if (width < 72)
            tabs += "\t";
        if (width < 48)
            tabs += "\t";
        if (width < 24)
            tabs += "\t";
        if (mode == 1)
            text += wxString::Format(" %s%s v%.2f\t v%.2f\n", name, tabs, min / 100.0, recommended / 100.0);
        else
            text += wxString::Format(" %s%s v%.2f\n", name, tabs, min / 100.0);
    }
}

// ---- the queue ------------------------------------------------------------------

void CManager::StartQueue(std::unique_ptr<CRequestQueue> queue)
{
    // The old runner is deleted first, and the failure texts are cleared so that this queue cannot
    // report an error of the previous one. Callers set m_state beforehand, as the new queue may
    // already end inside this method.
    m_runner.reset();
    m_failureRecorded = false;
    m_failMessage.clear();
    m_failCaption.clear();
    m_failDetails.clear();
    m_runner = std::make_unique<CQueueRunner>(std::move(queue), this, m_answerTimer.get());
    // Used just for comparison. The busy notice runs foreign code that may end the connection or
    // start another queue, and then this runner no longer exists and must not be continued.
    CQueueRunner* runner = m_runner.get();
    // A running feature takes the notice in place of the callback, so the main window does not see
    // each of the feature's steps as work of its own.
    if (Kestor::FileManager::Feature::CFeatureBase* feature = m_featureHandler->GetActiveNotifier())
        feature->OnProtocolManagerBusy();
    else
        m_callback->OnBusy(nullptr);
    if (m_runner.get() == runner)
        runner->Continue();
}

void CManager::OnAnswerTimeout()
{
    // The timer may still expire after the queue has ended or between two entries; there is
    // nothing to end then.
    if (!m_runner || !m_runner->GetCurrent())
        return;
    // Read before the client is replaced below, and tested for the display's answers because no
    // other client is rebuilt after a timeout.
    const EWait wait = m_runner->GetCurrent()->WaitsFor();
    if ((wait == EWait::UI_INFO || wait == EWait::UI_BEGIN || wait == EWait::UI_END) && m_uiManager) {
        // The display client stays failed after a lost acknowledge: a fresh
        // one lets later commands bracket their work again (without texts,
        // until the next connection asks for the display's layout).
        Kestor::Port::CPortUSB* usb = m_portManager ? m_portManager->GetPort() : nullptr;
        m_uiManager.reset(); // first: a client leaving the port frees its protocol's place
        m_uiManager = std::make_unique<Kestor::UIManager::CUIManager>(
            usb ? static_cast<Druvo::Port::CPortUSBBase*>(usb) : nullptr);
        m_uiManager->SetCallback(this);
    }
    m_runner->OnAnswerTimeout(); // ends the queue
}

// Continues the queue when the current entry waits for just this answer. Late or unexpected
// answers are ignored, so a client may report an event at any time without upsetting the order of
// the queue.
void CManager::Resume(EWait answer)
{
    if (!m_runner || !m_runner->GetCurrent() || m_runner->GetCurrent()->WaitsFor() != answer)
        return;
    // The answer often comes from inside the request it answers: the queue
    // goes on once that call has returned.
    const std::uint64_t serial = m_runner->GetCurrentSerial();
    // The serial ties the deferred call to its entry. If entry 7 was answered and the queue has
    // reached entry 8 by the time the call runs, the numbers differ and entry 8 is not continued
    // too early.
    m_deferred.CallAfter([this, serial] {
        if (m_runner && m_runner->GetCurrent() && m_runner->GetCurrentSerial() == serial)
            m_runner->Continue();
    });
}

// Takes the final result of a queue, shows the error if there was one, and acts on the state that
// started it. Almost everything called here can disconnect the instrument or start new work, which
// is why the connection number and the state are tested again on the way. The answer is true on
// each path.
bool CManager::OnQueueFinished(int result)
{
    // Deleted first, so that callbacks below find no running queue and can start a new one.
    // Nothing after this line may touch the runner that made the call.
    m_runner.reset();
    const int mapped = result == QUEUE_SUCCESS     ? RESULT_SUCCESS
                       : result == QUEUE_CANCELLED ? RESULT_CANCELLED
                                                   : RESULT_FAILED;
    const std::uint64_t connection = m_connection;
    if (result == QUEUE_FAILED) {
        wxString details = m_failDetails;
        wxString caption = m_failCaption;
        // When no entry left a text, for example because the file manager reported the failure
        // itself, its own error text is shown.
        if (details.empty() && caption.empty()) {
            details = m_fileManager ? m_fileManager->GetErrorText() : wxString();
            caption = "Operation Failed";
        }
        m_callback->ShowError(details, caption);
        if (connection != m_connection)
            return true; // the instrument went while the box was open
    }
    switch (m_state) {
    case STATE_CONNECTING:
        // Idle before the callbacks, because Execute turns down queued commands in any other
        // state, and a view may want to start one as soon as it hears of the connection.
        m_state = STATE_IDLE;
        if (m_fileManager)
            m_featureHandler->CreateAll(*this);
        // The features are created before this call, so the callback can already use them. It
        // comes for a failed start-up too, with the result telling the difference.
        m_callback->OnConnected(mapped);
        if (connection != m_connection)
            return true;
        break;
    case STATE_BUSY:
        m_state = STATE_IDLE;
        break;
    case STATE_QUITTING:
        m_state = STATE_IDLE;
        if (m_portManagerKind == PORT_MANAGER_MULTI && m_quitRequested) {
            m_quitRequested = false;
            m_portManager->ConnectChosen();
        } else {
            m_callback->OnQuitReady();
        }
        // No idle notice and no pending invalidations after a goodbye: either another device is
        // being connected or the program may close.
        return true;
    default:
        break;
    }
    // New files can satisfy or change references in other partitions, so their dependent files are
    // put on the invalidation list. This comes before the flush below, which then sends them off
    // at once.
    if (mapped == RESULT_SUCCESS)
        for (std::uint32_t partition : std::vector<std::uint32_t>(m_downloadPartitions))
            RecheckDependencies(partition);
    m_downloadPartitions.clear();
    // Pending invalidations start the next queue right away. The idle notice waits until a queue
    // ends with an empty list, so OnIdle carries the result of that last queue.
    if (m_invalidate->Flush())
        return true;
    // OnConnected may have started a command, and the end of its queue will report idle.
    if (m_state != STATE_IDLE)
        return true;
    // A running feature is told that it can take its next step, and the callback does not hear
    // idle until no feature is active.
    if (Kestor::FileManager::Feature::CFeatureBase* feature = m_featureHandler->GetActiveNotifier())
        feature->OnProtocolManagerReady();
    else
        m_callback->OnIdle(mapped);
    return true;
}

void CManager::OnEntryFailed(int, const wxString& message, const wxString& caption, const wxString& details)
{
    // The first failure is kept for the error box, because later ones often follow from it. Each
    // failure still reaches the status line and the running features.
    if (!m_failureRecorded) {
        m_failMessage = message;
        m_failCaption = caption;
        m_failDetails = details;
        m_failureRecorded = true;
    }
    m_callback->SetStatusText(message, STATUS_TEXT);
    m_featureHandler->OnQueueError(message, caption, details);
}

// Puts files on the invalidation list whose dependencies point to existing files, after a download
// into partition a. The argument decides whether the search runs at all: it is skipped when the
// model does not mark that partition as referenced. The search itself then goes through all
// partitions.
void CManager::RecheckDependencies(std::uint32_t a)
{
    CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product || !m_fileManager || !m_notifyer || m_fileManager->GetPartitionCount() == 0)
        return;
    if (!product->GetPartitionByIndex(a).m_referenced)
        return;
    Util::CDepQuery query(*m_fileManager);
    for (std::uint32_t i = 0; i < m_fileManager->GetPartitionCount(); ++i) {
        // A partition nobody listens to is not shown anywhere, so refreshing its files would be
        // wasted traffic.
        if (m_notifyer->GetListenerCount(static_cast<std::int32_t>(i)) == 0)
            continue;
        const CPartition* partition = m_fileManager->GetPartition(i);
        // Sound partitions are passed over, and so are partitions without the dependent-files
        // flag, which OnPartitionUpdate clears when a content check ends with code 3.
        if (!partition || product->GetPartitionByIndex(i).m_soundPartition ||
            !partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES))
            continue;
        for (const auto& [location, file] : partition->GetFileMap()) {
            DependencyList satisfied, missing;
            query.Collect(*file, satisfied, missing);
            // One satisfied dependency of status 0 is enough to refresh the file, and the batcher
            // merges repeated additions.
            const bool pointsToFile = std::any_of(satisfied.begin(), satisfied.end(),
                                                  [](const SDepSpec& d) { return d.status == 0; });
            if (pointsToFile)
                m_invalidate->AddFile(location);
        }
    }
}

// The common way of all commands to the instrument. With sync set, the entry runs inside this call
// and its own result is returned. Otherwise it becomes a queue of its own, and SUCCESS means that
// it was accepted: the outcome arrives later through the notifier and OnIdle. An entry that is
// turned down is deleted with the argument.
std::uint32_t CManager::Execute(std::unique_ptr<CQueueEntry> entry, bool sync)
{
    if (!IsConnected())
        return ICommand::NOT_CONNECTED;
    auto* ft = dynamic_cast<CFTBaseQueueEntry*>(entry.get());
    // Notes the partition of a download once, however many files go there, for the dependency
    // check at the end of the queue. It is called after the entry has been accepted, so a refused
    // command leaves no trace.
    auto remember = [&] {
        if (ft && ft->IsDownload() && ft->GetPartition() >= 0) {
            const auto p = static_cast<std::uint32_t>(ft->GetPartition());
            if (std::find(m_downloadPartitions.begin(), m_downloadPartitions.end(), p) == m_downloadPartitions.end())
                m_downloadPartitions.push_back(p);
        }
    };
    if (sync) {
        remember();
        // The entry's own text is preferred; the file manager's last error fills in when it has
        // none.
        if (entry->Run() != 0)
            m_errorText = entry->GetDetails().empty() && m_fileManager ? m_fileManager->GetErrorText()
                                                                        : entry->GetDetails();
        return ft ? static_cast<std::uint32_t>(ft->GetResult()) : ICommand::SUCCESS;
    }
    // A queued command never replaces a running queue.
    if (m_state != STATE_IDLE)
        return ICommand::NOT_READY;
    auto queue = std::make_unique<CRequestQueue>();
    if (m_protocols & PROTOCOL_USER_INTERFACE)
        queue->Append(std::make_unique<CUIReqBegin>(m_uiManager.get()));
    queue->Append(std::move(entry));
    if (m_protocols & PROTOCOL_USER_INTERFACE)
        queue->Append(std::make_unique<CUIReqEnd>(m_uiManager.get()));
    // The entry now belongs to the queue, so the plain pointer is still good here. It would not be
    // after StartQueue, which may run the queue to its end and delete the entry.
    remember();
    m_state = STATE_BUSY;
    StartQueue(std::move(queue));
    return ICommand::SUCCESS;
}

// True while a queue runs or the file manager is locked. Commands issued then, as by a feature in
// the middle of its job, cannot be queued and run directly in the call.
bool CManager::IsSync() const
{
    return m_state != STATE_IDLE || (m_fileManager && m_fileManager->IsLocked());
}

// The test for commands that have no direct form and need an idle manager. With setText false the
// previous error text stays as it is.
bool CManager::IsNotReady(bool setText)
{
    if (m_state == STATE_IDLE)
        return false;
    if (setText)
        m_errorText = "Instrument is not ready";
    return true;
}

// ---- invalidation ---------------------------------------------------------------

bool CManager::Invalidate(const std::vector<SInvalidateEntry>& entries)
{
    // A refusal makes the batcher keep its list and ask again, so nothing is lost while a queue
    // runs or the file manager is locked.
    if (m_state != STATE_IDLE || !m_fileManager || !m_fileManager->IsIdle() || m_fileManager->IsLocked())
        return false;
    QueueInvalidations(entries);
    return true;
}

// Turns the list into requests in its own order and joins neighbouring files into one request:
// files A and B, partition 3, file C give three requests, for A and B, for partition 3 and for C.
void CManager::QueueInvalidations(const std::vector<SInvalidateEntry>& entries)
{
    auto queue = std::make_unique<CRequestQueue>();
    LocationList files;
    auto flushFiles = [&] {
        if (!files.empty())
            queue->Append(std::make_unique<CFTReqInvalidateFile>(*m_fileManager, files));
        files.clear();
    };
    for (const SInvalidateEntry& e : entries) {
        if (e.partition) {
            // Files collected so far go out before the partition, which keeps the order in which
            // the invalidations came in.
            flushFiles();
            queue->Append(std::make_unique<CFTReqInvalidate>(*m_fileManager, e.location.partition));
        } else {
            files.push_back(e.location);
        }
    }
    flushFiles();
    // Empties the batcher before the requests run, so reports arriving during the run begin a new
    // list and are not mistaken for those handled here.
    m_invalidate->Reset();
    m_state = STATE_BUSY;
    m_failureRecorded = false;
    m_runner.reset();
    m_failMessage.clear();
    m_failCaption.clear();
    m_failDetails.clear();
    m_runner = std::make_unique<CQueueRunner>(std::move(queue), this, m_answerTimer.get());
    // Started without StartQueue, so no busy notice is sent for these refreshes. The end still
    // passes through OnQueueFinished.
    m_runner->Continue();
}

// Comes for each changed file and may come in the middle of a queue, so it is collected here and
// not acted on at once.
void CManager::OnFileInvalidated(const SFileLocation& location)
{
    m_invalidate->AddFile(location);
}

void CManager::OnPartitionInvalidated(std::int32_t partition)
{
    m_invalidate->AddPartition(partition);
}

// ---- the file manager's notifications -----------------------------------------

void CManager::OnPartitionMessage(std::int32_t partition, std::uint32_t kind, std::uint32_t code,
                                  const wxString& text)
{
    // During a queue the ready message is not passed on directly. It is appended as an entry, so
    // that listeners hear it after the requests already waiting, and then the entry that waits for
    // the file manager is released.
    if (kind == MSG_READY && m_runner) {
        m_runner->GetQueue().Append(std::make_unique<CFTNotifyState>(GetNotifier(), partition, 0, code, text));
        Resume(EWait::FILE_MANAGER);
        return;
    }
    // The runner is marked before the message goes on, because the error decides how the queue
    // ends whatever the listeners do with it.
    if (kind == MSG_ERROR && m_runner) {
        // A cancel answered between two steps ends the queue cancelled, not failed.
        if (m_fileManager && m_fileManager->WasCancelled())
            m_runner->SetCancelled();
        else
            m_runner->SetFailed();
    }
    // Features take messages without the separate code, so they have a call of their own.
    if (Kestor::FileManager::Feature::CFeatureBase* feature = m_featureHandler->GetActiveNotifier())
        feature->OnMessage(partition, kind, text);
    else
        GetNotifier()->OnPartitionMessage(partition, kind, code, text);
}

// For messages without a code of their own, the kind serves as the code.
void CManager::OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    OnPartitionMessage(partition, kind, kind, text);
}

void CManager::OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text)
{
    // The runner hears of each sign of life, here and in QueryCancel, so that a long job is not
    // treated like an entry without an answer.
    if (m_runner)
        m_runner->OnJobProgress();
    if ((m_protocols & PROTOCOL_USER_INTERFACE) && m_uiManager) {
        // The bar of the previous operation is cleared before the new text appears on the
        // instrument.
        m_uiManager->ResetProgress();
        m_uiManager->Text(DisplayText(commandKind));
    }
    GetNotifier()->OnProgress(partition, commandKind, text);
}

bool CManager::QueryCancel(std::int32_t partition, std::uint32_t commandKind, const Queue::SProgressInfo& progress)
{
    if (m_runner)
        m_runner->OnJobProgress();
    // The bar moves just for operations that put a text on the display; for the others there is
    // nothing it would belong to.
    if ((m_protocols & PROTOCOL_USER_INTERFACE) && m_uiManager && HasDisplayText(commandKind))
        m_uiManager->Progress(static_cast<std::int32_t>(progress.percent));
    // The answer is the listener's wish to cancel and goes straight back to the file manager.
    return GetNotifier()->QueryCancel(partition, commandKind, progress);
}

void CManager::OnCommandCompleted(const SCommandResult& result)
{
    // The outcome is recorded in the runner first, because listeners may act on the notice.
    // Whatever is neither success nor cancelled counts as a failure, so an outcome added later
    // would end the queue as failed.
    if (m_runner) {
        if (result.outcome == OUTCOME_CANCELLED)
            m_runner->SetCancelled();
        else if (result.outcome != OUTCOME_SUCCESS)
            m_runner->SetFailed();
    }
    GetNotifier()->OnCommandCompleted(result);
}

void CManager::OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                                 const CFileMap& files, const wxString& text, bool fromCache)
{
    if (outcome != OUTCOME_SUCCESS && m_runner)
        m_runner->SetFailed();
    CPartition* record = m_fileManager ? m_fileManager->GetPartition(static_cast<std::uint32_t>(partition)) : nullptr;
    // Names and checks apply to data freshly read from the instrument. Cached data went this way
    // when it was read, and it brings no new status.
    if (!fromCache && record) {
        std::int32_t kind = 0;
        // Partitions of a known sound kind feed the name registry, which collects the names of
        // their files.
        if (CSoundNameRegistry::GetKind(info.name, kind))
            for (const auto& [location, file] : files)
                CSoundNameRegistry::Get().AddName(kind, file->meta.GetName());
        // The status for the callback: 0 when the checks pass, 1 when one fails, 2 when it failed
        // with code 3 and the partition loses its dependent-files flag, which also keeps it out of
        // RecheckDependencies.
        std::int32_t status = 0;
        wxString message;
        if (CProductBase* product = Kestor::Product::GetCurrentProduct()) {
            Kestor::Product::CCheckList& checks =
                product->GetPartitionByIndex(static_cast<std::uint32_t>(partition)).m_checks;
            // The checks run on the stored record and not on the list passed in, since they may
            // set the status of files and that has to last.
            CContentPartition content(*record);
            if (!checks.Run(content)) {
                status = 1;
                message = checks.GetMessage();
                if (checks.GetResultCode() == 3) {
                    record->SetFlag(CPartition::FLAG_DEPENDENT_FILES, false);
                    status = 2;
                }
            }
        }
        m_callback->OnPartitionStatus(partition, status, message);
    }
    // Goes to the attached listeners even while a feature runs, unlike messages and progress, so
    // that the views stay up to date during its job. It comes after the checks, and the stored
    // info is preferred to the one received.
    if (m_notifyer)
        m_notifyer->OnPartitionUpdate(partition, outcome, record ? record->GetInfo() : info, files, text, false);
}

void CManager::OnFile(std::int32_t partition, CFile& file)
{
    // Sent past a running feature as well, for the same reason as the partition updates.
    if (m_notifyer)
        m_notifyer->OnFile(partition, file);
}

// ---- the file manager's side interface ------------------------------------------

void CManager::OnPartitionListReceived()
{
    // The list belongs to the start-up queue. In any other state nobody waits for it, and the
    // partitions are not ordered again.
    if (m_state != STATE_CONNECTING || !m_fileManager)
        return;
    // The model arranges the partitions before the callback hears that the product is ready and
    // before the queue goes on to read them.
    if (CProductBase* product = Kestor::Product::GetCurrentProduct())
        product->OrderPartitions(CPartitionSource(*m_fileManager));
    m_callback->OnProductReady();
    Resume(EWait::PARTITION_LIST);
}

void CManager::OnContentVersion(std::uint32_t version)
{
    if (m_state != STATE_CONNECTING)
        return;
    CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (product)
        product->SetContentVersion(version);
    // Without a model there is nothing to compare with, and the version is accepted.
    if (!product || product->IsContentVersionSupported(version)) {
        Resume(EWait::CONTENT_VERSION);
        return;
    }
    // The answer comes from inside the file manager: the refusal, which ends
    // the connection, runs once that call has returned.
    const std::uint64_t connection = m_connection;
    m_deferred.CallAfter([this, connection] {
        // The instrument may have gone, or another may have come, before the deferred call runs.
        // The same test follows the warning, which can stay open for a long time.
        if (connection != m_connection)
            return;
        ShowWarning("Your version of Vesk Sound Manager cannot handle the content layout of the connected Vesk "
                    "instrument.\n\nPlease upgrade Vesk Sound Manager by visiting " +
                        Kestor::Product::GetMakerWebAddress() + ".",
                    "Vesk Sound Manager Is Outdated");
        if (connection != m_connection)
            return;
        // The instrument stays plugged in but is not used: its connection ends here.
        m_state = STATE_IDLE;
        m_connected = false;
        ++m_connection;
        // The queue still waits for the version's release, which does not come after a refusal, so
        // it is ended here by hand.
        if (m_runner)
            m_runner->Abandon(ICommand::NOT_CONNECTED);
        m_runner.reset();
        ReleaseConnection();
        m_downloadPartitions.clear();
        m_callback->SetStatusText("Not connected", STATUS_CONNECTION);
        m_callback->OnDisconnected();
        m_featureHandler->OnDisconnected();
        m_callback->OnIdle(RESULT_FAILED);
        // Last, when the state is idle and the runner gone: if OnProductDisconnected follows from
        // it, it finds no queue and sends no second OnIdle.
        DropDevice();
    });
}

// ---- the UI manager and the clients ---------------------------------------------

void CManager::OnInfo(int, std::uint32_t, const Kestor::UIManager::SInfoEntry*)
{
    // The display's layout is asked for at start-up, and information arriving later must not move
    // a queue on.
    if ((m_protocols & PROTOCOL_USER_INTERFACE) && m_state == STATE_CONNECTING)
        Resume(EWait::UI_INFO);
}

void CManager::OnBegun(int, std::int32_t)
{
    if (m_protocols & PROTOCOL_USER_INTERFACE)
        Resume(EWait::UI_BEGIN);
}

void CManager::OnEnded(int)
{
    if (m_protocols & PROTOCOL_USER_INTERFACE)
        Resume(EWait::UI_END);
}

void CManager::OnMIDIXEnabled(std::uint32_t result)
{
    if (!(m_protocols & PROTOCOL_MIDI_EXTENSION))
        return;
    // A refusal is shown but does not fail the queue: the connection stays usable without these
    // events.
    if (result != 0)
        m_callback->SetStatusText("Failed to enable MIDIX", STATUS_TEXT);
    Resume(EWait::MIDIX);
}

void CManager::OnMIDIXEvent(const Kestor::Protocol::MIDIX::CMIDIXEvent& event)
{
    if (m_protocols & PROTOCOL_MIDI_EXTENSION)
        m_callback->OnInstrumentEvent(event);
}

void CManager::OnResult(int code, const std::string& text)
{
    if (!(m_protocols & PROTOCOL_INSTRUMENT_CONTROL))
        return;
    if (code != 0)
        m_callback->SetStatusText(wxString::FromUTF8(text), STATUS_TEXT);
    // A refused switch lets the queue go on too, as the MIDI upstream does.
    Resume(EWait::INSTR_CTRL);
}

void CManager::OnStrokePlayed(const Kestor::Protocol::InstrCtrl::CStrokeEvent& event)
{
    if (m_protocols & PROTOCOL_INSTRUMENT_CONTROL)
        m_callback->OnInstrumentEvent(event);
}

// ---- the feature handler --------------------------------------------------------

void CManager::OnFeatureStarting(const SFeatureValues& values)
{
    // The values mark this as a feature's start; StartQueue passes null for ordinary work.
    m_callback->OnBusy(&values);
    GetNotifier()->OnMessage(-2, MSG_BUSY, "Feature starting...");
}

// Reports the end of a feature like the end of a queue, first to the listeners and then to the
// callback, whose answer is returned. Without an open port the disconnect has already been
// reported, and nothing is sent.
bool CManager::OnFeatureReady()
{
    Kestor::Port::CPortUSB* port = m_portManager ? m_portManager->GetPort() : nullptr;
    if (!port || !port->IsOpen())
        return false;
    GetNotifier()->OnMessage(-2, MSG_READY, "Feature ready");
    return m_callback->OnIdle(RESULT_SUCCESS);
}

void CManager::SetFeatureText(const wxString& text)
{
    ShowFeatureStatus(text);
}

void CManager::ShowFeatureError(const wxString& message, const wxString& caption)
{
    if (m_progress)
        m_progress->ShowError(message, caption);
}

void CManager::EnableFeatureCancel(bool enable)
{
    if (m_progress)
        m_progress->EnableCancel(enable);
}

void CManager::ReportFeatureFiles(const std::vector<SFileLocation>&) {}

bool CManager::SetFeaturePercent(double percent)
{
    // Without a progress sink the answer is false, so the feature goes on.
    return m_progress && m_progress->SetPercent(SProgressRecord{percent});
}

// ---- commands -------------------------------------------------------------------

std::uint32_t CManager::Attach(std::int32_t partition, Kestor::FileManager::ICallback* listener)
{
    if (!m_notifyer || !m_fileManager)
        return ICommand::NOT_CONNECTED;
    // Any code but 0 is a refusal, and the file manager is not touched.
    if (const std::uint32_t code = m_notifyer->Register(partition, listener))
        return code;
    // The manager attaches itself for the first listener of a partition and passes on what it
    // hears. With two views on partition 3 the file manager gets one call, and the second view
    // shares it.
    if (m_notifyer->GetListenerCount(partition) == 1)
        m_fileManager->Attach(partition, this);
    return ICommand::SUCCESS;
}

std::uint32_t CManager::Detach(std::int32_t partition, Kestor::FileManager::ICallback* listener)
{
    // Without a connection there is no list to leave.
    return m_notifyer ? m_notifyer->Unregister(partition, listener) : ICommand::SUCCESS;
}

std::uint32_t CManager::PrepareDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                        const wxString& statusText, bool& sync)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    // Handed back to the caller, which passes it to Execute. It is settled before the checks, so
    // that the whole command follows one decision.
    sync = IsSync();
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    // In direct mode another job owns the status line, and its text is left alone.
    if (!sync)
        m_callback->SetStatusText(statusText, STATUS_TEXT);
    // A result other than 0 stops the download before anything is queued, with the reason in
    // m_errorText.
    if (const std::uint32_t code = m_fileManager->CheckDownload(files, target, m_errorText))
        return code;
    // The folder of the files becomes the next suggestion for uploads, but not while a feature
    // works with files of its own.
    if (!m_featureHandler->IsAnyActive())
        SetUploadFolder(files.GetCommonFolder().GetPath());
    return ICommand::SUCCESS;
}

std::uint32_t CManager::StartDownload(const SDownloadTarget& requested, const CLocalFileCollection& files,
                                      std::uint32_t replace)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    // A feature may take the download over; its result is then the answer. An empty optional means
    // that the ordinary download goes on.
    if (const std::optional<std::uint32_t> handled = StartFeatureDownload(requested, files, replace))
        return *handled;
    SDownloadTarget target = m_fileManager->NormalizeLocation(requested);
    wxString text;
    if (!CheckFileTypes(target.location.partition, files, text)) {
        // A target with a definite location was chosen on purpose and is not exchanged for another
        // partition.
        if (target.location.location != -1) {
            m_errorText = text;
            return ICommand::WRONG_TYPE;
        }
        bool found = false;
        // Otherwise the first visible partition that accepts the files becomes the target. If
        // partition 1 was asked for, 0 refuses, 2 is hidden and 3 accepts, the files go to 3.
        for (std::uint32_t i = 0; i < m_fileManager->GetPartitionCount() && !found; ++i) {
            const CPartition* p = m_fileManager->GetPartition(i);
            if (static_cast<std::int32_t>(i) == target.location.partition || !p ||
                p->GetFlag(CPartition::FLAG_HIDDEN))
                continue;
            wxString ignored;
            if (m_fileManager->GetDownloadCheck().CheckFileTypes(static_cast<std::int32_t>(i), files, ignored)) {
                // Bank and location are left open, because those of the first target mean nothing
                // in another partition. The progress window is told of the change.
                target.location = SFileLocation(static_cast<std::int32_t>(i), -1, -1);
                if (m_progress)
                    m_progress->SetTarget(static_cast<std::int32_t>(i), -1);
                found = true;
            }
        }
        if (!found) {
            // The text of the partition first asked for is reported, not that of the last one
            // tried.
            m_errorText = text;
            return ICommand::WRONG_TYPE;
        }
    }
    // Sorted in a copy, as the caller's collection is constant.
    CLocalFileCollection sorted = files;
    sorted.Sort(0);
    return Download(target, sorted, replace);
}

std::uint32_t CManager::Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                                 std::uint32_t replace)
{
    bool sync = false;
    if (const std::uint32_t code = PrepareDownload(files, target, "Preparing download..", sync))
        return code;
    CLocalFileCollection chosen = files;
    std::uint32_t policy = replace;
    // These two policies need a comparison with the files on the instrument before it is known
    // what to send. The others are passed on to the request unchanged.
    if (replace == ICommand::REPLACE_DIFFERING || replace == ICommand::REPLACE_ASK) {
        const CPartition* partition = m_fileManager->GetPartition(static_cast<std::uint32_t>(target.location.partition));
        if (!partition)
            return ICommand::ARGUMENT_ERROR;
        CLocalFileCollection download, differing;
        Util::SCmpRes result;
        const std::uint32_t code = Util::CmpFiles(*partition, files, download, differing, replace, result);
        // An unreadable local file ends the command before the question; other codes are returned
        // after it, so the user still learns what was left out.
        if (code == ICommand::LOCAL_FILE_ERROR)
            return code;
        const bool leftOut = download.GetCount() < files.GetCount();
        // Asks when files were left out, unless it was a single file the comparison has already
        // asked about. With 5 files of which 3 remain, the box offers OK and Cancel; with none
        // remaining there is nothing to cancel and it has no Cancel button.
        if (replace == ICommand::REPLACE_ASK && leftOut && (files.GetCount() > 1 || !result.asked)) {
            IManagerUI* ui = GetUI();
            const bool withCancel = download.GetCount() > 0;
            // Without a user interface nobody can agree, so the download counts as cancelled.
            const int answer = ui ? ui->ShowMessage(result.text, "Download", IManagerUI::ICON_INFORMATION, withCancel)
                                  : IManagerUI::ANSWER_CANCEL;
            if (answer != IManagerUI::ANSWER_OK)
                return ICommand::CANCELLED;
        }
        if (code != 0)
            return code;
        chosen = download;
        // The comparison has settled which files go out, so the request itself may replace what it
        // finds.
        policy = ICommand::REPLACE_EXISTING;
    }
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED; // gone while the question was open
    return Execute(std::make_unique<CFTReqDownload>(*m_fileManager, target, chosen, policy), sync);
}

std::uint32_t CManager::DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank)
{
    bool sync = false;
    if (const std::uint32_t code =
            PrepareDownload(files, SDownloadTarget(SFileLocation(partition, bank, -1)), "Preparing bank download...", sync))
        return code;
    // A bank download has no direct form, so it is refused while a queue runs or the file manager
    // is locked.
    if (sync) {
        m_errorText = "Instrument is not ready";
        return ICommand::NOT_READY;
    }
    return Execute(std::make_unique<CFTReqDownloadBank>(*m_fileManager, files, partition, bank), false);
}

std::uint32_t CManager::Upload(const LocationList& locations, std::uint32_t option, const wxString& folder)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    const bool sync = IsSync();
    if (locations.empty()) {
        m_errorText = "Internal Error: Nothing to upload.";
        return ICommand::ARGUMENT_ERROR;
    }
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    wxString target = folder;
    if (target.empty()) {
        IManagerUI* ui = GetUI();
        // An empty folder argument means that the user is asked, beginning with the folder used
        // last. Closing the dialog, or having no user interface, cancels the upload.
        if (!ui || !ui->ChooseFolder("Please select the folder where the uploaded files will be placed.",
                                     m_uploadFolder, target))
            return ICommand::CANCELLED;
        // The instrument may have gone while the dialog was open, and the file manager with it.
        if (!m_fileManager)
            return ICommand::NOT_CONNECTED;
    }
    if (!m_featureHandler->IsAnyActive())
        SetUploadFolder(target);
    return Execute(std::make_unique<CFTReqUpload>(*m_fileManager, locations, option, target), sync);
}

std::uint32_t CManager::UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (IsNotReady(true))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    // The request is queued and may run after this call has returned, so the stream has to stay
    // alive until the queue has ended.
    return Execute(std::make_unique<CFTReqUploadStream>(*m_fileManager, location, stream), false);
}

std::uint32_t CManager::UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                                   std::uint32_t option)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (IsNotReady(true))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqUploadBank>(*m_fileManager, partition, bank, folder, option), false);
}

std::uint32_t CManager::Delete(const LocationList& locations)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqDelete>(*m_fileManager, locations), IsSync());
}

std::uint32_t CManager::Swap(const LocationList& first, const LocationList& second)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    wxString text;
    // Checked before queuing, so that a forbidden exchange is refused with its reason and no file
    // is moved.
    if (!m_fileManager->GetDownloadCheck().CheckMove(first, second, text)) {
        m_errorText = text;
        return ICommand::NOT_ALLOWED;
    }
    return Execute(std::make_unique<CFTReqSwap>(*m_fileManager, first, second), IsSync());
}

std::uint32_t CManager::Move(const LocationList& sources, const LocationList& targets)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    wxString text;
    // The same check as for Swap; sources and targets are matched as two lists.
    if (!m_fileManager->GetDownloadCheck().CheckMove(sources, targets, text)) {
        m_errorText = text;
        return ICommand::NOT_ALLOWED;
    }
    return Execute(std::make_unique<CFTReqMove>(*m_fileManager, sources, targets), IsSync());
}

std::uint32_t CManager::Copy(const LocationList& sources, const LocationList& targets)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    // Copy has no direct form: it needs an idle manager and is refused during another operation.
    if (IsNotReady(true))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqCopy>(*m_fileManager, sources, targets), false);
}

std::uint32_t CManager::SetFileProps(std::uint32_t what, const LocationList& locations,
                                     const std::vector<wxString>& names, const std::vector<std::int32_t>& categories)
{
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqSetFileProps>(*m_fileManager, what, locations, names, categories),
                   IsSync());
}

std::uint32_t CManager::Convert(const LocationList& locations)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqConvert>(*m_fileManager, locations), IsSync());
}

std::uint32_t CManager::Erase(std::int32_t partition)
{
    // Refused without a new error text, so the caller has to go by the returned code.
    if (IsNotReady(false))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqErase>(*m_fileManager, partition), false);
}

std::uint32_t CManager::Format(std::int32_t partition, std::uint32_t)
{
    if (IsNotReady(false))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    // The second argument is not used; the partition alone decides what is formatted.
    return Execute(std::make_unique<CFTReqFormat>(*m_fileManager, partition), false);
}

std::uint32_t CManager::GetDependency(const LocationList& locations)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqGetDependency>(*m_fileManager, locations), IsSync());
}

std::uint32_t CManager::SetDependency(const SFileLocation& location, const DependencyList& dependencies)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqSetDependency>(*m_fileManager, location, dependencies), IsSync());
}

std::uint32_t CManager::Refresh(std::int32_t partition)
{
    if (IsNotReady(false))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqPartitionState>(*m_fileManager, partition), false);
}

wxString CManager::GetResultText(std::uint32_t code)
{
    return m_fileManager ? m_fileManager->GetResultText(code) : wxString("Not connected");
}

std::uint32_t CManager::SetFocus(const SFileLocation& location)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (IsNotReady(true))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqSetFocus>(*m_fileManager, location), false);
}

std::uint32_t CManager::GetFocus(std::int32_t partition)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (IsNotReady(true))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqGetFocus>(*m_fileManager, partition), false);
}

// Asks the file manager and not m_connected, which serves the quit. Without the file transfer
// protocol there is no file manager, so this is false and Execute accepts no command.
bool CManager::IsConnected()
{
    return m_fileManager && m_fileManager->IsConnected();
}

std::uint32_t CManager::GetPartitionCount()
{
    return m_fileManager ? m_fileManager->GetPartitionCount() : 0;
}

wxString CManager::GetSubFolderName(std::uint32_t mode, std::int32_t partition, std::int32_t bank)
{
    // Without a connection the result is a fixed marker text and not an empty string, so callers
    // should not rely on an empty result to notice it.
    return m_fileManager ? m_fileManager->GetSubFolderName(mode, partition, bank) : wxString("GetSubFolderNameError");
}

void CManager::SetUploadFolder(const wxString& folder)
{
    // Empty, missing and temporary folders are ignored without a message, and the last good folder
    // stays.
    if (folder.empty() || !Kestor::FileSystem::FolderExists(folder) || Kestor::FileSystem::IsInTempFolder(folder))
        return;
    // Kept here as well as in the file manager, which is deleted with the connection; the next one
    // receives it in NegotiateProtocols.
    m_uploadFolder = folder;
    if (m_fileManager)
        m_fileManager->SetUploadFolder(folder);
}

CPartition* CManager::GetPartition(std::uint32_t index)
{
    return m_fileManager ? m_fileManager->GetPartition(index) : nullptr;
}

const CPartition* CManager::GetPartition(std::uint32_t index) const
{
    // The cast selects the file manager's const overload. A const unique_ptr alone would still
    // give access to the changeable object.
    return m_fileManager ? static_cast<const CFileManager&>(*m_fileManager).GetPartition(index) : nullptr;
}

std::uint32_t CManager::RefreshAll()
{
    if (IsNotReady(false))
        return ICommand::NOT_READY;
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return Execute(std::make_unique<CFTReqPartStates>(*m_fileManager), false);
}

bool CManager::IsCommandSupported(std::uint32_t kind)
{
    return m_fileManager && m_fileManager->IsCommandSupported(kind);
}

bool CManager::IsLocked()
{
    return m_fileManager && m_fileManager->IsLocked();
}

// While the lock is held IsSync is true, so commands run directly in the call, and invalidations
// wait in the batcher.
bool CManager::Lock()
{
    return m_fileManager && m_fileManager->Lock();
}

// Queues the release and does not wait for it: true means that the request was accepted. While
// another queue runs it is refused, and the caller has to try again.
bool CManager::Unlock()
{
    if (!m_fileManager || m_state != STATE_IDLE)
        return false;
    return Execute(std::make_unique<CFTQueuePost>(*m_fileManager), false) == ICommand::SUCCESS;
}

bool CManager::UnlockRestore()
{
    // Goes straight to the file manager, without a queue and without the idle test that Unlock
    // makes.
    return m_fileManager && m_fileManager->UnlockRestore();
}

bool CManager::CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& text)
{
    return m_fileManager && m_fileManager->CheckFileTypes(partition, files, text);
}

std::uint32_t CManager::CheckFreeSpace(const CLocalFilePtr& file, const SDownloadTarget& target, bool replace,
                                       SSpaceCheck& out)
{
    if (!m_fileManager)
        return ICommand::NOT_CONNECTED;
    return m_fileManager->CheckSpace(file, target, replace, out);
}

void CManager::GetPartitionName(wxString& text, std::uint32_t index)
{
    text = m_fileManager ? m_fileManager->GetPartitionName(index) : wxString();
}

std::uint32_t CManager::GetFileTransferVersion()
{
    // Read from the device's description, so it is available before a file manager exists and also
    // when the version was refused.
    return m_portManager ? m_portManager->GetDeviceInfo().GetProtocolVersion(12) : 0;
}

void CManager::SetCurrentPartition(std::int32_t index)
{
    if (m_fileManager)
        m_fileManager->SetCurrentPartition(index);
}

void CManager::SetPartitionFlag(std::uint32_t index, bool flag)
{
    if (m_fileManager)
        m_fileManager->SetPartitionLocationBased(index, flag);
}

} // namespace Kestor::ProtocolManager
