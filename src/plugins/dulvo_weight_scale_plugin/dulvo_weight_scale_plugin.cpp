/*
 * Lists USB devices and serial ports and reads one burst of text from a scale on a serial port.
 * HandleCall receives the method calls: a port is chosen either by its index in a fresh
 * ListDevices or by a path that IsSerialDevicePath accepts. Both ways end in ReplyWithRead, which
 * reads on a pool thread and posts the text back as the reply. Windows and POSIX have their own
 * listing and reading code, held to the same limits and the same result texts.
 */
#include "dulvo_weight_scale_plugin/dulvo_weight_scale_plugin.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#include <setupapi.h>
#include <initguid.h>
#include <devguid.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <libserialport.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace dulvo_weight_scale {

namespace {

// The read buffers hold one byte more than this, for the terminator written after the data.
constexpr int kReadMax = 255;
// One read ends 50 ms after the last byte, or after 10 ms per requested byte
// plus 50 ms in all (2.6 s), or at 255 bytes.
constexpr int kIntervalMs = 50;
constexpr int kTotalMs = 10 * kReadMax + 50;

// The bytes before the first zero, or all n when there is none: "12.5", a zero and "xx" give
// "12.5". A leading zero gives an empty text, which is not the same answer as kNoDataText.
std::string dataUpToZero(const char *buf, size_t n)
{
    const char *end = std::find(buf, buf + n, '\0');
    return std::string(buf, static_cast<size_t>(end - buf));
}

#ifdef Q_OS_WIN

std::string toUtf8(const wchar_t *w)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator, so 0 is a failure and 1 an empty text. "COM3" gives 5,
    // and the resize below cuts the result back to 4.
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr) == 0)
        return {};
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Appends one text per present device of the class: the description for USB devices, the bare port
// name for ports. A device without that property is left out, so a place in the list is not the
// enumeration index.
void AppendDevicesOfClass(const GUID &cls, const std::string &label, std::vector<std::string> &list)
{
    const bool ports = IsEqualGUID(cls, GUID_DEVCLASS_PORTS);
    const DWORD flags = ports ? (DIGCF_PRESENT | DIGCF_PROFILE) : DIGCF_PRESENT;
    HDEVINFO set = SetupDiGetClassDevsW(&cls, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) {
        std::cerr << "Failed to get device information for " << label << "." << std::endl;
        return;
    }
    const DWORD property = ports ? SPDRP_FRIENDLYNAME : SPDRP_DEVICEDESC;
    SP_DEVINFO_DATA info{};
    // SetupDiEnumDeviceInfo refuses a structure whose cbSize is not set.
    info.cbSize = sizeof(info);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        DWORD size = 0;
        // This first call only asks for the size. The buffer gets one extra zero wchar_t, so the
        // text ends even if the stored value has no terminator.
        SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr, nullptr, 0, &size);
        std::vector<BYTE> buf(size + sizeof(wchar_t), 0);
        if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr, buf.data(), size, nullptr))
            continue;
        std::string text = toUtf8(reinterpret_cast<const wchar_t *>(buf.data()));
        if (ports && text.size() >= 3) {
            // Cuts a friendly name down to the port: "Serial Port (COM12)" becomes "COM12". A name
            // without "COM" stays whole.
            const size_t at = text.find("COM");
            if (at != std::string::npos) {
                size_t end = at + 3;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                    ++end;
                text = text.substr(at, end - at);
            }
        }
        list.push_back(text);
    }
    SetupDiDestroyDeviceInfoList(set);
}

// Opens the port, sets 9600 8N1 and makes one read. A failed open, state query or timeout setting
// gives kPortFailedText; a read that brings nothing gives kNoDataText. The handle is closed on
// each way out after the open.
std::string ReadWin(const std::string &path)
{
    std::wstring wide(path.begin(), path.end());
    // Share mode 0 makes the open exclusive: while one read holds the port, another open of it
    // fails.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::cerr << "Failed to open COM port: " << path << ", Error Code: " << GetLastError() << std::endl;
        return kPortFailedText;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // The present state is read first, so that settings not named below keep their values.
    if (!GetCommState(h, &dcb)) {
        std::cerr << "Failed to get COM port state. Error: " << GetLastError() << std::endl;
        CloseHandle(h);
        return kPortFailedText;
    }
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    std::cout << "Setting COM Port to: BaudRate=" << dcb.BaudRate << ", ByteSize=" << int(dcb.ByteSize)
              << ", Parity=" << int(dcb.Parity) << ", StopBits=" << int(dcb.StopBits) << std::endl;
    if (!SetCommState(h, &dcb))
        std::cout << "PORT ALREADY OPEN!" << std::endl;
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = kIntervalMs;
    // Multiplied by the 255 bytes requested: 10 * 255 + 50 = 2600 ms, the same limit as kTotalMs.
    // Changing one means changing the other.
    t.ReadTotalTimeoutMultiplier = 10;
    t.ReadTotalTimeoutConstant = 50;
    t.WriteTotalTimeoutMultiplier = 10;
    t.WriteTotalTimeoutConstant = 50;
    if (!SetCommTimeouts(h, &t)) {
        std::cerr << "Failed to set COM port timeouts. Error: " << GetLastError() << std::endl;
        CloseHandle(h);
        return kPortFailedText;
    }
    char buf[kReadMax + 1] = {};
    DWORD got = 0;
    // Running out of time is not an error for ReadFile: it succeeds with got at 0, and the answer
    // is kNoDataText.
    const BOOL ok = ReadFile(h, buf, kReadMax, &got, nullptr);
    if (ok && got > 0) {
        buf[got] = '\0';
        const std::string data = dataUpToZero(buf, got);
        std::cout << "Weight Data: " << data << std::endl;
        CloseHandle(h);
        return data;
    }
    CloseHandle(h);
    return kNoDataText;
}

#else // POSIX

// The first line without its newline, or an empty text when the file cannot be read.
std::string readFileLine(const std::string &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// USB devices by their product text, the counterpart of the USB class list.
void AppendUsbDevices(std::vector<std::string> &list)
{
    const char *root = "/sys/bus/usb/devices";
    DIR *dir = opendir(root);
    if (!dir) {
        std::cerr << "Failed to get device information for USB Device." << std::endl;
        return;
    }
    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        // Names with a colon, such as "1-2:1.0", are interfaces of a device; the device itself is
        // "1-2".
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n.find(':') == std::string::npos)
            names.push_back(n);
    }
    closedir(dir);
    // readdir promises no order. Sorting keeps an index from listDevices pointing at the same
    // device when readWeight lists again.
    std::sort(names.begin(), names.end());
    for (const auto &n : names) {
        const std::string product = std::string(root) + "/" + n + "/product";
        // Devices that give no product text have no such file and are left out.
        struct stat st {};
        if (::stat(product.c_str(), &st) == 0)
            list.push_back(readFileLine(product));
    }
}

void AppendSerialPorts(std::vector<std::string> &list)
{
    struct sp_port **ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        std::cerr << "Failed to get device information for COM Port." << std::endl;
        return;
    }
    // The array ends with a null pointer. The names are copied into strings before the list that
    // owns them is freed.
    for (int i = 0; ports[i]; ++i)
        list.push_back(sp_get_port_name(ports[i]));
    sp_free_port_list(ports);
}

using Clock = std::chrono::steady_clock;

// Whole milliseconds left, never below 0: 0.9 ms counts as 0, which the read loop takes as time
// over.
int msLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The counterpart of ReadWin, with its timeouts rebuilt from poll. A failed open or state query
// gives kPortFailedText, silence gives kNoDataText.
std::string ReadPosix(const std::string &path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "Failed to open COM port: " << path << ", Error Code: " << errno << std::endl;
        return kPortFailedText;
    }
    struct termios t {};
    if (tcgetattr(fd, &t) != 0) {
        std::cerr << "Failed to get COM port state. Error: " << errno << std::endl;
        ::close(fd);
        return kPortFailedText;
    }
    // 9600 8N1; raw input, as a COM port has no line discipline.
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    // The size bits are cleared before CS8 is set, as CSIZE is a mask. CLOCAL ignores the modem
    // status lines and CREAD enables the receiver.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    // Without ICANON bytes are readable as they arrive; with it they would be held back until a
    // line end.
    t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~OPOST;
    std::cout << "Setting COM Port to: BaudRate=9600, ByteSize=8, Parity=0, StopBits=0" << std::endl;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        std::cout << "PORT ALREADY OPEN!" << std::endl;
    int dtr = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &dtr); // a pty has no modem lines; that is fine

    char buf[kReadMax + 1] = {};
    size_t got = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTotalMs);
    while (got < static_cast<size_t>(kReadMax)) {
        // The first byte may take the whole 2600 ms, later ones 50 ms each, but never past the
        // deadline. With the last byte at 400 ms the read ends near 450 ms; with it at 2580 ms
        // only 20 ms remain.
        const int wait = got == 0 ? msLeft(deadline) : std::min(kIntervalMs, msLeft(deadline));
        if (wait <= 0)
            break;
        struct pollfd p {fd, POLLIN, 0};
        // Silence, a poll error or a hang-up without data ends the loop, and whatever has arrived
        // so far is still returned.
        if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t r = ::read(fd, buf + got, static_cast<size_t>(kReadMax) - got);
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    if (got == 0)
        return kNoDataText;
    buf[got] = '\0';
    const std::string data = dataUpToZero(buf, got);
    std::cout << "Weight Data: " << data << std::endl;
    return data;
}

#endif

std::optional<int32_t> int32Of(const Json &v)
{
    // Tested first and compared as unsigned: a value above the int64_t range would otherwise turn
    // negative in the conversion below. 3000000000 fits no int32_t and gives nullopt.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return static_cast<int32_t>(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

} // namespace

DulvoWeightScalePlugin::DulvoWeightScalePlugin() = default;
DulvoWeightScalePlugin::~DulvoWeightScalePlugin() = default;

// USB devices come first, then ports, and readWeight's index counts through both: with three USB
// entries the first port is index 3. Each call lists afresh, so an index fits only while the
// attached devices stay the same.
std::vector<std::string> DulvoWeightScalePlugin::ListDevices()
{
    std::vector<std::string> list;
#ifdef Q_OS_WIN
    AppendDevicesOfClass(GUID_DEVCLASS_USB, "USB Device", list);
    AppendDevicesOfClass(GUID_DEVCLASS_PORTS, "COM Port", list);
#else
    AppendUsbDevices(list);
    AppendSerialPorts(list);
#endif
    return list;
}

std::string DulvoWeightScalePlugin::ReadScaleText(const std::string &path)
{
#ifdef Q_OS_WIN
    return ReadWin(path);
#else
    return ReadPosix(path);
#endif
}

// Decides whether getWeight may open a path given by the caller. On Windows that is a plain port
// name; elsewhere the path is resolved and must end at a terminal device under /dev.
bool DulvoWeightScalePlugin::IsSerialDevicePath(const std::string &path)
{
#ifdef Q_OS_WIN
    // A port name: COM followed by its number.
    if (path.size() < 4 || path.compare(0, 3, "COM") != 0)
        return false;
    // The length check above ensures at least one digit here, since all_of accepts an empty range
    // and "COM" alone would pass.
    return std::all_of(path.begin() + 3, path.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
#else
    // A zero byte is refused because the C calls below would see only the text before it. The
    // prefix test comes first, so back() has a character to read.
    if (path.rfind("/dev/", 0) != 0 || path.find('\0') != std::string::npos || path.find("/../") != std::string::npos
        || path.find("/./") != std::string::npos || path.back() == '/')
        return false;
    char real[PATH_MAX];
    // Follows links, so a link under /dev that leads to /dev/ttyUSB0 is judged by its target.
    if (!::realpath(path.c_str(), real))
        return errno == ENOENT; // not there: the open reports it like a missing COM port
    const std::string r = real;
    struct stat st {};
    // Checked again on the resolved path, as a link can lead out of /dev or to something that is
    // not a character device.
    if (r.rfind("/dev/", 0) != 0 || ::stat(real, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Pseudo-terminals have no entry of their own in /sys/class/tty and are accepted here. ptmx is
    // not one of them: opening it creates a new pair.
    if (r.rfind("/dev/pts/", 0) == 0)
        return r != "/dev/pts/ptmx";
    // A terminal device the kernel lists as a tty, never any other device.
    const std::string base = r.substr(r.rfind('/') + 1);
    struct stat tty {};
    // ttyUSB0 has an entry in /sys/class/tty, null has none. tty and console have one too but
    // stand for the controlling terminal and the system console, so they are excluded by name.
    return base != "tty" && base != "console" && ::stat(("/sys/class/tty/" + base).c_str(), &tty) == 0;
#endif
}

// Reads on a pool thread, since a read can block for 2.6 seconds, and queues the reply to the
// thread of m_replyContext. The result is shared because the closures that carry it may be copied,
// which a unique_ptr would not allow.
void DulvoWeightScalePlugin::ReplyWithRead(const std::string &path, std::unique_ptr<MethodResult> result)
{
    std::shared_ptr<MethodResult> shared(std::move(result));
    QPointer<QObject> ctx(&m_replyContext);
    QThreadPool::globalInstance()->start([path, shared, ctx] {
        const std::string text = ReadScaleText(path);
        if (!ctx)
            return;
        QMetaObject::invokeMethod(
            ctx.data(), [shared, text] { shared->success(Json(text)); }, Qt::QueuedConnection);
    });
}

// Each path answers the result once or hands it to ReplyWithRead, after which it must not be used
// here. Listing runs on the calling thread; only the reading moves to a worker.
void DulvoWeightScalePlugin::HandleCall(const std::string &method, const Json &arguments,
                                        std::unique_ptr<MethodResult> result)
{
    if (method == "listDevices") {
        Json list = Json::array();
        for (const auto &d : ListDevices())
            list.push_back(d);
        result->success(list);
        return;
    }
    if (method == "readWeight") {
        if (!arguments.is_object()) {
            result->error("InvalidArguments", "Arguments not provided.");
            return;
        }
        const auto it = arguments.find("deviceIndex");
        if (it == arguments.end() || it->is_null()) {
            result->error("InvalidArguments", "Device index not provided.");
            return;
        }
        const auto index = int32Of(*it);
        if (!index) {
            result->error("InvalidArguments", "Device index is not a 32-bit integer.");
            return;
        }
        const auto devices = ListDevices();
        // Valid indices run from 0 to size - 1, so an empty list refuses each one.
        if (*index < 0 || static_cast<size_t>(*index) >= devices.size()) {
            result->error("InvalidDeviceIndex", "Device index is invalid or no device found.");
            return;
        }
        const std::string &entry = devices[static_cast<size_t>(*index)];
        std::cout << "Selected Device: " << entry << std::endl;
#ifdef Q_OS_WIN
        // The index may have picked a USB entry, which is a description and not a port; without
        // "COM" in it there is nothing to open.
        const size_t at = entry.find("COM");
        if (at == std::string::npos) {
            result->error("PORT ERROR", "Only COM ports are currently supported.");
            return;
        }
        ReplyWithRead("\\\\.\\" + entry.substr(at), std::move(result));
#else
        // Port entries are device paths, while USB entries are product texts and are refused here.
        const size_t at = entry.find("/dev/");
        if (at == std::string::npos) {
            result->error("PORT ERROR", "Only COM ports are currently supported.");
            return;
        }
        ReplyWithRead(entry.substr(at), std::move(result));
#endif
        return;
    }
    if (method == "getWeight") {
        if (!arguments.is_object()) {
            result->error("InvalidArguments", "Arguments not provided.");
            return;
        }
        const auto it = arguments.find("devicePath");
        if (it == arguments.end() || it->is_null()) {
            result->error("InvalidArguments", "Device index not provided.");
            return;
        }
        if (!it->is_string()) {
            result->error("InvalidArguments", "Device path is not a text.");
            return;
        }
        const std::string path = it->get<std::string>();
        // Only serial devices are opened: any other path could open a file or
        // a device with side effects.
        if (!IsSerialDevicePath(path)) {
            result->error("PORT ERROR", "Only COM ports are currently supported.");
            return;
        }
#ifdef Q_OS_WIN
        ReplyWithRead("\\\\.\\" + path, std::move(result));
#else
        ReplyWithRead(path, std::move(result));
#endif
        return;
    }
    result->notImplemented();
}

} // namespace dulvo_weight_scale

extern "C" void DulvoWeightScalePluginCApiRegisterWithRegistrar(VelnaPluginRegistrarRef ref)
{
    auto *registrar = reinterpret_cast<velna_plugin::PluginRegistrar *>(ref);
    auto plugin = std::make_unique<dulvo_weight_scale::DulvoWeightScalePlugin>();
    // Taken before the move below, which leaves plugin empty. The object keeps its address, so the
    // handler's raw pointer holds as long as the registrar keeps the plugin.
    auto *raw = plugin.get();
    registrar->setMethodCallHandler(
        "dulvo_weight_scale",
        [raw](const std::string &method, const velna_plugin::Json &args,
              std::unique_ptr<velna_plugin::MethodResult> result) { raw->HandleCall(method, args, std::move(result)); });
    registrar->addPlugin(std::move(plugin));
}
