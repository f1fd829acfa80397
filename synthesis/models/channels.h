#pragma once
// The machine's measuring points: the shaft runs in two bearings, the drive end's by the
// coupling (the form's bearing, or the catalogue machine's) and the far end's beside the gear
// pair; each housing is measured horizontally, vertically and axially, and a keyphasor gives
// a pulse a revolution. A record holds the channels asked for; by default the one it has
// always held, the drive end's vertical, whose samples are every earlier version's record.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vibsim {

enum class Point : std::uint8_t { DriveEnd, FarEnd };
enum class Direction : std::uint8_t { Horizontal, Vertical, Axial };

// A channel by its row of kChannels.
enum class ChannelId : std::uint8_t { DeH, DeV, DeA, FarH, FarV, FarA, Tacho };

struct ChannelInfo {
    ChannelId id;
    bool tacho;
    Point point;
    Direction direction;
    const char* name;   // on the command line, in Python and in every file
    const char* label;  // the window's short Czech name
    const char* czech;  // the long one, as the help and the files' descriptions give it
    const char* unit;   // of a realistic record's samples
};

inline constexpr ChannelInfo kChannels[] = {
    {ChannelId::DeH, false, Point::DriveEnd, Direction::Horizontal, "de-h", "L1 H",
     "ložisko u spojky, horizontálně", "m/s^2"},
    {ChannelId::DeV, false, Point::DriveEnd, Direction::Vertical, "de-v", "L1 V",
     "ložisko u spojky, vertikálně", "m/s^2"},
    {ChannelId::DeA, false, Point::DriveEnd, Direction::Axial, "de-a", "L1 A",
     "ložisko u spojky, axiálně", "m/s^2"},
    {ChannelId::FarH, false, Point::FarEnd, Direction::Horizontal, "nde-h", "L2 H",
     "ložisko u převodovky, horizontálně", "m/s^2"},
    {ChannelId::FarV, false, Point::FarEnd, Direction::Vertical, "nde-v", "L2 V",
     "ložisko u převodovky, vertikálně", "m/s^2"},
    {ChannelId::FarA, false, Point::FarEnd, Direction::Axial, "nde-a", "L2 A",
     "ložisko u převodovky, axiálně", "m/s^2"},
    {ChannelId::Tacho, true, Point::DriveEnd, Direction::Vertical, "tacho", "Tacho",
     "otáčková značka (impuls za otáčku)", "V"},
};
inline constexpr std::size_t kChannelCount = std::size(kChannels);
// The channel every record holds when none is asked for: the drive end's vertical.
inline constexpr ChannelId kReferenceChannel = ChannelId::DeV;

inline const ChannelInfo& channel_info(ChannelId c) { return kChannels[std::size_t(c)]; }

// A list as the command line and Python give it: names joined by commas, or "all" (every
// channel in the table's order). False, with `bad` the first name not known, on a wrong one.
bool parse_channels(const std::string& text, std::vector<ChannelId>& out, std::string& bad);
std::string channel_names(const std::vector<ChannelId>& channels);  // "de-v,nde-v,tacho"
// The channels a record of these asked ones holds (none asked: the reference alone).
std::vector<ChannelId> record_channels(const std::vector<ChannelId>& asked);

// The keyphasor's pulse: kTachoHigh volts while the shaft turns through kTachoWidth rad past
// each whole turn (a notch or a reflective strip of some 10 degrees), 0 otherwise.
inline constexpr double kTachoHigh = 5.0;
inline constexpr double kTachoWidth = 3.14159265358979323846 / 18.0;

class ShaftAngle;
// The keyphasor's channel of a record of n samples at `step` s, into out.
void tacho_channel(const ShaftAngle& angle, std::size_t n, double step, std::vector<double>& out);

// What makes a line of a realistic record, for how it reaches each channel.
enum class Source : std::uint8_t {
    Static,     // a force turning with the rotor's mass: static imbalance, the residual one
    Couple,     // a turning couple: the ends' forces opposite
    Bent,       // a bow: static-like radially, the ends' journals tilting against each other
    Parallel,   // an offset coupling: a radial force beyond the drive end's bearing
    Angular,    // an angled coupling: a bending moment and an axial push at the drive end
    Looseness,  // the drive end's housing lifting off its seat, vertically
    Bearing,    // the drive end's bearing: structure-borne, from its housing
    Gear,       // the gear mesh beside the far end's bearing: structure-borne
};

// A line of `source` at `f` Hz, of order `order` (its frequency over the shaft's), as the
// channel sees it relative to the reference channel (the drive end's vertical, whose gain is
// exactly 1): amplitude and phase, the line a sin(order theta) becoming
// Im(gain a e^(i order theta)). Not for the tacho.
std::complex<double> channel_gain(Source source, double f, double order, ChannelId c);

// The structure-borne path between the bearings (an impact or a line of the bearing or the
// gear mesh heard at the other one): attenuated by kPathGain, delayed by kPathDelay (some 0.6 m
// of shaft and frame at a bending wave's 3000 m/s), through the far housing's own modes, each
// kFarModeRatio times the drive end's frequency.
inline constexpr double kPathGain = 0.2, kPathDelay = 2e-4, kFarModeRatio = 1.23;
// The gear mesh beside the far bearing is heard there kGearNear times as loud as at the drive
// end (where the record has always heard it).
inline constexpr double kGearNear = 2.5;
// How a housing passes the structure-borne vibration of its bearing to each direction.
double structure_share(Direction d);

}  // namespace vibsim
