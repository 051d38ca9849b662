// Events of the USB factory and its duplex streams. Posting clones an event,
// so every clone copies all fields, data included.
#pragma once

#include "kestor/usb/usb_result.h"

#include <wx/event.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestor::USB {

// Declared only, since the events hold no more than a pointer to it; this keeps the factory header
// out of here.
class CStreamDuplex;

// Base of the whole family: the device index, the sending stream and a text. The index defaults to
// 255, which stands for no particular device.
class CEvent : public wxEvent {
public:
    CEvent(wxEventType type = wxEVT_NULL, int deviceIndex = 255)
        : wxEvent(0, type), m_deviceIndex(deviceIndex)
    {
    }
    // Each derived class must override this with its own type; an inherited Clone would cut a
    // posted event down to its base part and lose the added fields.
    wxEvent* Clone() const override { return new CEvent(*this); }

    int GetDeviceIndex() const { return m_deviceIndex; }
    void SetDeviceIndex(int index) { m_deviceIndex = index; }
    CStreamDuplex* GetSender() const { return m_sender; }
    void SetSender(CStreamDuplex* sender) { m_sender = sender; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    int m_deviceIndex;
    // Not owned. Null in the events the factory posts; the duplex streams set it in theirs.
    CStreamDuplex* m_sender = nullptr;
    std::string m_text;
};

class CResultEvent : public CEvent {
public:
    using CEvent::CEvent;
    wxEvent* Clone() const override { return new CResultEvent(*this); }

    const SResult& GetResult() const { return m_result; }
    void SetResult(const SResult& result) { m_result = result; }

private:
    SResult m_result;
};

// Serves both directions: read and interrupt events carry copied bytes, a written event only their
// count.
class CIOEvent : public CResultEvent {
public:
    using CResultEvent::CResultEvent;
    wxEvent* Clone() const override { return new CIOEvent(*this); }

    // Null when the event carries no bytes.
    const std::uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::uint32_t GetLength() const { return m_length; }
    void SetLength(std::uint32_t length) { m_length = length; }
    // Copies the bytes and sets the length.
    void SetData(const std::uint8_t* data, std::uint32_t length);
    std::uint64_t GetUserValue() const { return m_userValue; }
    void SetUserValue(std::uint64_t value) { m_userValue = value; }
    std::int32_t GetTransferId() const { return m_transferId; }
    void SetTransferId(std::int32_t id) { m_transferId = id; }

private:
    std::vector<std::uint8_t> m_data;
    // Kept apart from m_data.size(), because a written event for 512 bytes has length 512 while
    // GetData() is null.
    std::uint32_t m_length = 0;
    std::uint64_t m_userValue = 0;
    // Stays -1 except in written events.
    std::int32_t m_transferId = -1;
};

wxDECLARE_EVENT(EVT_USB_DEVICE_ARRIVED, CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_REMOVED, CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_BUSY, CEvent);
// Like the busy event, carries the result as text, not as an SResult.
wxDECLARE_EVENT(EVT_USB_DEVICE_ERROR, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_OPENED, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_CLOSED, CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_RESULT, CResultEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_READ, CIOEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_WRITTEN, CIOEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_INTERRUPT, CIOEvent);

} // namespace Kestor::USB
