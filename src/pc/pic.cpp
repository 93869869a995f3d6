// pic: the first 8259. Three registers matter to a DOS program: the mask (IMR, port
// 0x21), the requests (IRR) and the IRQs in service (ISR); port 0x20 takes the end of
// interrupt and the OCW3 read selection.
#include "pc/pic.h"

#include <bit>
#include <vector>

#include "pc/cpu.h"

namespace pc {

namespace {

constexpr std::uint8_t ICW1_INIT = 0x10;    // initialisation word: ignored, DOS never sends it
constexpr std::uint8_t OCW3_SELECT = 0x08;  // bit 3 set, bit 4 clear: an OCW3
constexpr std::uint8_t OCW2_EOI_MASK = 0xE0;
constexpr std::uint8_t OCW2_LEVEL = 0x07;
// A handler that leaves its cause standing is called again at the next delivery point
// rather than in a tight loop here.
constexpr int MAX_DELIVERIES_PER_CALL = 8;

struct Connection {
    std::uint8_t bit;  // 1 << IRQ
    PicLine line;
    void* device;
    const std::uint16_t* word = nullptr;  // pic_show_line
    std::uint16_t mask = 0, up = 0;
};

bool booted = false;
std::uint8_t imr = PIC_BOOT_MASK;
std::uint8_t irr = 0;  // the lines set by pic_request
std::uint8_t isr = 0;
bool read_isr = false;  // OCW3: what a read of port 0x20 gives
std::vector<Connection> connections;
bool delivering = false;  // pic_deliver runs (a handler it delivered is running)

// The highest-priority IRQ set in bits, 8 when none. IRQ 0 has the highest priority.
int highest(std::uint8_t bits) { return bits ? std::countr_zero(bits) : 8; }

// The request register: the lines set by pic_request and those of the connected devices
// as they stand now (devices on one IRQ share the line, any one raising it).
std::uint8_t requests()
{
    std::uint8_t r = irr;
    for (const Connection& c : connections) {
        if (r & c.bit) continue;
        if (c.word ? (*c.word & c.mask) == c.up : c.line(c.device)) r |= c.bit;
    }
    return r;
}

// The IRQ that would be delivered now, 8 when none: requested, not masked, not held up by
// one in service of equal or higher priority, and with a handler at its vector (nobody
// there would send the end of interrupt; the request stays as an IRET at the vector would
// leave it, without blocking the IRQ for good).
int deliverable()
{
    int irq = highest(static_cast<std::uint8_t>(requests() & ~imr));
    if (irq >= 8 || highest(isr) <= irq || !get_vector(PIC_VECTOR_BASE + irq)) return 8;
    return irq;
}

// The processor looks at the controller at its next delivery point when a request can go.
// A change made inside a handler that pic_deliver runs needs no look: it looks at every
// request again once the handler has returned.
void note_change()
{
    if (!delivering && deliverable() < 8) request_attention();
}

void end_of_interrupt(std::uint8_t command)
{
    if ((command & OCW2_EOI_MASK) == PIC_SPECIFIC_EOI) {
        isr &= static_cast<std::uint8_t>(~(1u << (command & OCW2_LEVEL)));
        return;
    }
    int irq = highest(isr);
    if (irq < 8) isr &= static_cast<std::uint8_t>(~(1u << irq));
}

void write_command(void*, std::uint16_t, std::uint8_t value)
{
    if (value & ICW1_INIT) return;
    if ((value & (OCW3_SELECT | ICW1_INIT)) == OCW3_SELECT) {
        if (value & 0x02) read_isr = (value & 0x01) != 0;
        return;
    }
    if ((value & OCW2_EOI_MASK) == PIC_EOI || (value & OCW2_EOI_MASK) == PIC_SPECIFIC_EOI) {
        end_of_interrupt(value);
        note_change();
    }
}

std::uint8_t read_command(void*, std::uint16_t) { return read_isr ? isr : requests(); }

void write_mask(void*, std::uint16_t, std::uint8_t value)
{
    imr = value;
    note_change();
}

std::uint8_t read_mask(void*, std::uint16_t) { return imr; }

constexpr DevicePortRead PORT_READS[2] = {read_command, read_mask};
constexpr DevicePortWrite PORT_WRITES[2] = {write_command, write_mask};

}  // namespace

void pic_boot()
{
    if (!booted) {
        register_device_ports(PIC_COMMAND, 2, PORT_READS, PORT_WRITES, nullptr);
        set_interrupt_controller(pic_deliver);
        booted = true;
    }
    imr = PIC_BOOT_MASK;
    irr = 0;
    isr = 0;
    read_isr = false;
}

bool pic_booted() { return booted; }

void pic_request(int irq, bool level)
{
    if (irq < 0 || irq > 7) return;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    if (!level) {
        irr = static_cast<std::uint8_t>(irr & ~bit);
        return;
    }
    irr |= bit;
    note_change();
}

void pic_deliver()
{
    if (delivering) return;
    delivering = true;
    for (int n = 0; n < MAX_DELIVERIES_PER_CALL; ++n) {
        if (!interrupts_enabled() || in_interrupt()) break;
        int irq = deliverable();
        if (irq >= 8) {
            delivering = false;
            return;
        }
        isr |= static_cast<std::uint8_t>(1u << irq);
        raise_interrupt(PIC_VECTOR_BASE + irq);
    }
    delivering = false;
    note_change();
}

std::uint8_t pic_mask() { return imr; }
std::uint8_t pic_in_service() { return isr; }
std::uint8_t pic_requests() { return requests(); }

void pic_connect(int irq, PicLine line, void* device)
{
    if (irq < 0 || irq > 7 || !line) return;
    connections.push_back({static_cast<std::uint8_t>(1u << irq), line, device, nullptr, 0, 0});
    note_change();
}

void pic_show_line(void* device, const std::uint16_t* word, std::uint16_t mask, std::uint16_t up)
{
    for (Connection& c : connections) {
        if (c.device != device) continue;
        c.word = word;
        c.mask = mask;
        c.up = up;
    }
}

void pic_disconnect(void* device)
{
    std::erase_if(connections, [device](const Connection& c) { return c.device == device; });
}

void reset_pic()
{
    if (booted) {
        unregister_ports(PIC_COMMAND);
        set_interrupt_controller(nullptr);
        booted = false;
    }
    imr = PIC_BOOT_MASK;
    irr = 0;
    isr = 0;
    read_isr = false;
    connections.clear();
    delivering = false;
}

}  // namespace pc
