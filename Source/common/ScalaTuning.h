// Scales and keyboard maps in the Scala formats (.scl, .kbm), and the frequency of every MIDI
// key they give. Plain C++ without JUCE: the reader is exercised by table tests and a fuzz
// target, and the engine, the application and the command-line tool share it.
//
// A scale lists its degrees above the 1/1, in cents (a number with a '.') or as ratios
// ("3/2", "2"); the last degree is the period the scale repeats at. A keyboard map says which
// keys are tuned, which key plays the 1/1 (the middle note), which degree each key of a repeating
// pattern plays ("x": none), and the frequency of one reference key. Without a map every key
// plays the next degree, the 1/1 on key 60 at 261.6256 Hz, which with a twelve-tone equal scale
// is twelve-tone equal temperament from A4 = 440 Hz.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct ScalaScale
{
    std::string description;
    std::vector<double> cents; // degrees 1..n above the 1/1; the last is the period
};

struct KeyboardMapping
{
    int size = 0; // keys in the repeating pattern; 0: every key plays the next degree
    int firstNote = 0, lastNote = 127;
    int middleNote = 60;    // the key of the pattern's first entry
    int referenceNote = 60; // the key tuned to referenceFrequency
    double referenceFrequency = 261.62556530059862;
    int octaveDegree = 0;  // the degree one pattern lies above the one before; 0: the period
    std::vector<int> keys; // the degree of each key of the pattern, -1 for none
};

/** The frequency of each MIDI key, and whether it sounds at all. */
struct KeyTuning
{
    std::array<double, 128> frequency{};
    std::array<bool, 128> sounds{};
};

/** Failures are values: false, with a message naming the line ("line 4: ..."), and the
    output left as it was. */
bool readScalaScale(std::string_view text, ScalaScale& scale, std::string& error);
bool readKeyboardMapping(std::string_view text, KeyboardMapping& map, std::string& error);

/** The scale through the map. Keys outside the map's first..last note, keys mapped to no
    degree and keys whose frequency would fall outside 0.001 Hz..1 MHz do not sound. False,
    with a message, when the map asks for what the scale lacks (an octave degree beyond it) or
    the reference key plays no degree. */
bool tuneKeys(const ScalaScale& scale, const KeyboardMapping& map, KeyTuning& tuning, std::string& error);

/** Twelve-tone equal temperament as a scale: 100, 200, ... 1200 cents. */
ScalaScale twelveToneEqualScale();

/** The tuning an instance plays in: twelve-tone equal (no texts) or a Scala scale with an
    optional keyboard map, kept as the texts they were read from so that they travel with a
    host session. Message thread; the engine copies the key table it gives. */
class InstanceTuning
{
public:
    /** Reads the texts: false with the message, the tuning unchanged, when either is refused.
        An empty scale text is twelve-tone equal; an empty map text the map's defaults. */
    bool set(const std::string& scaleText, const std::string& mapText, std::string& error);
    bool setScale(const std::string& text, std::string& error) { return set(text, mapText, error); }
    bool setKeyboardMap(const std::string& text, std::string& error) { return set(scaleText, text, error); }
    void setEqualTemperament();

    bool isEqualTemperament() const { return scaleText.empty() && mapText.empty(); }
    const std::string& scale() const { return scaleText; }
    const std::string& keyboardMap() const { return mapText; }
    /** What the user sees: the scale's description (or its size), and whether a map is on. */
    std::string name() const;
    const KeyTuning& keys() const { return table; }

private:
    std::string scaleText, mapText, description;
    int degrees = 12;
    KeyTuning table = equalTable();

    static KeyTuning equalTable();
};
