// The scope window.
#include "editor/ScopeWindow.h"

#include "common/FourierTransform.h"
#include "editor/DotMatrix.h"
#include "editor/EditorArtwork.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shows the probed signal and the instrument's output, refreshed by a timer and by changes of the
// two boxes. A refresh drains the probe into a ring and, once more than eight refreshes in a row
// bring no non-zero frame, switches to a cached offline rendering. From the frames of whichever
// source is current it derives the trace with its statistics, the spectrum and the levels, and the
// paint methods draw from those stored results. ScopeWindow owns the view and closes itself by
// switching off the toggle that keeps it open.
constexpr int fftSize = 4096;
// Length of the ring: at 88200 Hz, 65536 frames hold about 0.74 s. Once it is full, new frames
// overwrite the oldest.
constexpr int historyFrames = 1 << 16;
constexpr double minDb = -120.0, lowestHz = 20.0, highestHz = 20000.0;
// voiceText() spells this length out as "1 s", so the two have to change together.
constexpr double offlineSeconds = 1.0;
constexpr int offlineNote = 60; // when no note was played yet

// The curve editors' colours: the trace is drawn as their curves are, on the same paper.
const juce::Colour paper(0xfff4f2f6u);
const juce::Colour gridLine(0xffe0dbe6u);
const juce::Colour axisLine(0xff8b8193u);
const juce::Colour traceColour(0xff3c2aa5u);
const juce::Colour traceFill(0x773c2aa5u);
const juce::Colour ink(0xff2b2231u);
const juce::Colour labelInk(0xff6a6172u);
const juce::Colour peakColour(0xffd02060u);

juce::Font textFont(float height, bool bold = false)
{
    return EditorFonts::font(height, bold);
}

juce::String dbText(double db)
{
    // computeSpectrumAndLevel() pins silence to exactly minDb, so a level at the floor gets a
    // symbol instead of the misleading number -120.0.
    return db <= minDb ? juce::String::fromUTF8("\xe2\x88\x92\xe2\x88\x9e") : juce::String(db, 1);
}

juce::Rectangle<int> rememberedBounds; // where the window was closed last, for this program run
} // namespace

ScopeView::ScopeView(SoundController& s)
    : sound(s), history((size_t)historyFrames), incoming(8192), spectrumDb(fftSize / 2, (float)minDb),
      peakHoldDb(fftSize / 2, (float)minDb), fftData(fftSize)
{
    for (auto* box : {&probeBox, &periodsBox})
    {
        box->setLookAndFeel(&boxLook);
        box->addListener(this);
        addAndMakeVisible(*box);
    }
    // The item id is the number of periods itself, so computeTrace() and paintTrace() use the
    // selected id directly as a count.
    for (int k = 1; k <= 4; ++k)
        periodsBox.addItem(juce::String(k) + (k == 1 ? " period" : " periods"), k);
    periodsBox.setSelectedId(2, juce::dontSendNotification);
    fillProbeBox();
    setSize(900, 600);
    startTimerHz(30);
}

ScopeView::~ScopeView()
{
    sound.setProbe({});
    // boxLook is declared after the boxes and is therefore destroyed before them. Without this
    // reset they would still point to it during their own destruction.
    for (auto* box : {&probeBox, &periodsBox})
        box->setLookAndFeel(nullptr);
}

std::vector<ProbePoint> ScopeView::probeChoices() const
{
    // fillProbeBox() adds the items in this order and refresh() compares the box with it position
    // by position, so the order has to be the same on each call for an unchanged sound.
    std::vector<ProbePoint> choices;
    for (int k = 1; k <= slotCount; ++k)
        if (sound.slotExists({FormulaSlot::vco, k}))
            choices.push_back({ProbePoint::vcoPhase, k});
    for (int k = 1; k <= slotCount; ++k)
        if (sound.slotExists({FormulaSlot::y, k}))
            choices.push_back({ProbePoint::y, k});
    choices.push_back({ProbePoint::waveform, 1});
    choices.push_back({ProbePoint::filter, 1});
    choices.push_back({ProbePoint::output, 1});
    return choices;
}

void ScopeView::fillProbeBox()
{
    const ProbePoint current = sound.probePoint();
    probeBox.clear(juce::dontSendNotification);
    // Zero stands for "not found". This needs the codes of the choices to be non-zero, which a
    // ComboBox also demands of its item ids.
    int chosen = 0;
    for (const auto& p : probeChoices())
    {
        juce::String text;
        switch (p.kind)
        {
            case ProbePoint::vcoPhase:
                text = p.name() + " phase";
                break;
            case ProbePoint::y:
                text = p.name();
                break;
            case ProbePoint::waveform:
                text = "wave form (WVFM)";
                break;
            case ProbePoint::filter:
                text = "filter output";
                break;
            case ProbePoint::output:
            case ProbePoint::off:
                text = "instrument output";
                break;
        }
        probeBox.addItem(text, p.code());
        if (p == current)
            chosen = p.code();
    }
    // A slot that went away leaves the probe on the waveform.
    if (chosen == 0)
        chosen = ProbePoint{ProbePoint::waveform, 1}.code();
    probeBox.setSelectedId(chosen, juce::dontSendNotification);
    // This comes last because choose() calls refresh(), which compares the box with the choices.
    // With the box already filled and selected, the lists match and the calls do not go round in a
    // circle.
    if (ProbePoint::fromCode(chosen) != current)
        choose(ProbePoint::fromCode(chosen));
}

void ScopeView::choose(ProbePoint point)
{
    sound.setProbe(point);
    // Frames copied for the previous point must not appear in the new trace, so both the waiting
    // ones and the ring's are dropped. historyEnd can stay where it is, since lastFrames() counts
    // back from it by no more than historyFilled.
    sound.discardProbe();
    historyFilled = 0;
    probeBox.setSelectedId(point.code(), juce::dontSendNotification);
    refresh();
}

void ScopeView::setPeriods(int periods)
{
    // The clamp keeps the id among the four items. The box sends no notification, so the refresh
    // below is the single one.
    periodsBox.setSelectedId(std::clamp(periods, 1, 4), juce::dontSendNotification);
    refresh();
}

void ScopeView::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &probeBox)
        choose(ProbePoint::fromCode(probeBox.getSelectedId()));
    else
        refresh();
}

double ScopeView::rate() const
{
    const double r = sound.isPrepared() ? sound.facts().internalRate : 0.0;
    // Stands in until the engine is prepared and reports a positive rate, so that divisions by the
    // rate and the logarithmic frequency axis stay defined.
    return r > 0.0 ? r : 88200.0;
}

double ScopeView::binHz() const
{
    return rate() / fftSize;
}

juce::String ScopeView::voiceText() const
{
    if (offline)
        return "no note: MIDI " + juce::String(offlineNote) + " computed offline, 1 s";
    const ProbedVoice v = sound.probedVoice();
    if (v.voice < 0)
        return "no voice yet";
    // The voice index counts from 0 and is shown from 1: index 0 reads "voice 1". A negative index
    // was handled above as no voice.
    return "voice " + juce::String(v.voice + 1) + ", MIDI " + juce::String(v.note);
}

std::vector<SignalProbe::Frame> ScopeView::lastFrames(int count) const
{
    std::vector<SignalProbe::Frame> out;
    if (offline)
    {
        const int n = std::min(count, (int)offlineFrames.size());
        out.assign(offlineFrames.end() - n, offlineFrames.end());
        return out;
    }
    const int n = std::min(count, historyFilled);
    out.reserve((size_t)n);
    // Unwraps the ring, oldest frame first. The added historyFrames keeps the left side of % from
    // going negative: with historyEnd 2 and n 3, the slots read are 65535, 0 and 1.
    for (int j = n; j > 0; --j)
        out.push_back(history[(size_t)((historyEnd - j + historyFrames) % historyFrames)]);
    return out;
}

void ScopeView::refresh()
{
    // A slot added or dropped by an edit changes the list.
    const auto choices = probeChoices();
    // The counts are compared first, so the loop below asks the box only for items it has, and it
    // stops at the first difference.
    bool listChanged = (int)choices.size() != probeBox.getNumItems();
    for (int i = 0; !listChanged && i < (int)choices.size(); ++i)
        listChanged = probeBox.getItemId(i) != choices[(size_t)i].code();
    if (listChanged)
        fillProbeBox();

    bool heard = false;
    // Reads until nothing is left, since one tick may bring more frames than `incoming` holds. A
    // frame counts as heard when either the output or the probed value is non-zero, so a silent
    // output with a moving formula still keeps the live view.
    for (int got; (got = sound.readProbe(incoming.data(), (int)incoming.size())) > 0;)
        for (int i = 0; i < got; ++i)
        {
            const auto& f = incoming[(size_t)i];
            heard = heard || f.output != 0.0f || f.value != 0.0f;
            history[(size_t)historyEnd] = f;
            historyEnd = (historyEnd + 1) % historyFrames;
            historyFilled = std::min(historyFilled + 1, historyFrames);
        }
    // A tick that delivers no frames at all counts as silent too. The counter starts at 1000, so a
    // new view begins with the offline plot instead of an empty one.
    ticksWithoutSound = heard ? 0 : ticksWithoutSound + 1;
    // A quarter of a second without a sound: no note plays, the plot is computed instead.
    const bool wasOffline = offline;
    offline = ticksWithoutSound > 8;
    if (offline)
    {
        const ProbePoint point = sound.probePoint();
        const juce::MemoryBlock now = sound.snapshot(false, true);
        // Rendering a whole second at 30 refreshes a second would be wasteful, so the result is
        // kept while the sound's snapshot and the probe point stay equal. Coming back from live
        // sound renders again in any case.
        if (offlineFrames.empty() || !wasOffline || !(now == offlineSound) || !(point == offlinePoint))
        {
            offlineSound = now;
            offlinePoint = point;
            offlineFrames = sound.renderProbeOffline(point, offlineNote, offlineSeconds);
            // The held peaks belong to the signal shown before. Left in place, they would hang
            // above the new spectrum until they had fallen away.
            std::fill(peakHoldDb.begin(), peakHoldDb.end(), (float)minDb);
        }
    }

    // Offline, the trace may search the whole rendering for periods. Live, it gets at most half
    // the ring, 32768 frames or about 0.37 s at 88200 Hz, while the spectrum below uses the last
    // 4096 frames.
    computeTrace(lastFrames(offline ? (int)offlineFrames.size() : historyFrames / 2));
    computeSpectrumAndLevel(lastFrames(fftSize));
    repaint();
}

void ScopeView::computeTrace(const std::vector<SignalProbe::Frame>& frames)
{
    traceValues.clear();
    traceTriggered = false;
    const int periods = std::max(1, periodsBox.getSelectedId());
    // Trigger: the rising wrap of VCO1's phase, where a period of the voice begins. The last
    // `periods` whole periods are shown.
    std::vector<int> wraps;
    // A wrap is a fall of more than half a cycle between neighbours: 0.98 to 0.03 counts, 0.6 to
    // 0.4 does not. Pairs with a negative phase on either side are passed over.
    for (int i = 1; i < (int)frames.size(); ++i)
        if (frames[(size_t)i].phase >= 0.0f && frames[(size_t)i - 1].phase >= 0.0f &&
            frames[(size_t)i].phase < frames[(size_t)i - 1].phase - 0.5f)
            wraps.push_back(i);
    int from = 0, to = (int)frames.size();
    // Showing N whole periods takes N + 1 wraps. With wraps at 100, 300, 500 and 700 and two
    // periods chosen, the trace runs from 300 up to but not including 700, where the next period
    // begins.
    if ((int)wraps.size() > periods)
    {
        from = wraps[wraps.size() - 1 - (size_t)periods];
        to = wraps.back();
        traceTriggered = true;
    }
    else if (!offline)
        from = std::max(0, to - (int)(rate() * 0.02)); // free-running: the last 20 ms
    for (int i = from; i < to; ++i)
        traceValues.push_back(frames[(size_t)i].value);

    // With no frames the three statistics stay at zero, because minmax_element on an empty range
    // would give iterators that must not be read.
    traceMin = traceMax = traceMean = 0.0f;
    if (!traceValues.empty())
    {
        const auto [lo, hi] = std::minmax_element(traceValues.begin(), traceValues.end());
        traceMin = *lo;
        traceMax = *hi;
        double sum = 0.0;
        for (float x : traceValues)
            sum += x;
        traceMean = (float)(sum / (double)traceValues.size());
    }
}

void ScopeView::computeSpectrumAndLevel(const std::vector<SignalProbe::Frame>& frames)
{
    const int n = (int)frames.size();
    double peak = 0.0, squares = 0.0, windowSum = 0.0;
    for (int i = 0; i < fftSize; ++i)
    {
        // With 1000 frames the offset is 3096: positions 0 to 3095 are zeros and position 3096
        // takes frame 0.
        const int j = i - (fftSize - n); // the frames sit at the end; zeros before them
        const double x = j >= 0 ? frames[(size_t)j].output : 0.0;
        peak = std::max(peak, std::abs(x));
        squares += x * x;
        const double w = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / fftSize); // Hann
        windowSum += w;
        fftData[(size_t)i] = {x * w, 0.0};
    }
    // Levels are taken before the window is applied. The RMS below divides by the n real frames,
    // not by fftSize, so the zero padding does not lower it, and max(1, n) covers an empty input.
    levelPeakDb = (float)std::max(minDb, juce::Decibels::gainToDecibels(peak, minDb));
    levelRmsDb =
        (float)std::max(minDb, juce::Decibels::gainToDecibels(std::sqrt(squares / std::max(1, n)), minDb));
    fourierTransform(fftData);
    for (int k = 0; k < fftSize / 2; ++k)
    {
        // Dividing by the window's sum undoes its attenuation, and the 2 makes up for the half of
        // a real sine that lies in the mirrored bin. For a full-scale sine centred on a bin, an
        // unscaled transform gives 1024 and the sum is 2048, so the result is 1, or 0 dB.
        const double magnitude = std::abs(fftData[(size_t)k]) * 2.0 / windowSum;
        const float db = (float)std::clamp(juce::Decibels::gainToDecibels(magnitude, minDb), minDb, 0.0);
        spectrumDb[(size_t)k] = db;
        // The peak-hold line falls back by 6 dB a second.
        peakHoldDb[(size_t)k] = std::max(db, peakHoldDb[(size_t)k] - 0.2f);
    }
}

//==============================================================================

void ScopeView::resized()
{
    // Each removeFrom call shrinks what is left, so the order is the layout. At 900 by 600, the
    // margin, header and gap leave a height of 540, of which the trace row takes 297 and the lower
    // row 235 after its gap.
    auto r = getLocalBounds().reduced(10);
    header = r.removeFromTop(34);
    auto boxes = header.withTrimmedLeft(90);
    probeBox.setBounds(boxes.removeFromLeft(190).reduced(0, 5));
    boxes.removeFromLeft(8);
    periodsBox.setBounds(boxes.removeFromLeft(110).reduced(0, 5));
    r.removeFromTop(6);
    auto upper = r.removeFromTop(r.getHeight() * 55 / 100);
    statsArea = upper.removeFromRight(150);
    upper.removeFromRight(8);
    traceArea = upper;
    r.removeFromTop(8);
    meterArea = r.removeFromRight(150);
    r.removeFromRight(8);
    spectrumArea = r;
}

// Fills the whole area with opaque colours, so it has to run before the contents are drawn. The
// rim is 3 pixels wide; the trace and spectrum start 6 pixels in and so stay clear of it.
void ScopeView::paintScreen(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption) const
{
    // The curve editors' screen: sunk into the plate, dark walls above and left.
    g.setColour(juce::Colour(0xff2e2128u));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff5a4650u));
    g.fillRect(area.reduced(1));
    g.setColour(juce::Colour(0xffc9b4bfu));
    g.fillRect(area.getX() + 2, area.getBottom() - 3, area.getWidth() - 4, 1);
    g.fillRect(area.getRight() - 3, area.getY() + 2, 1, area.getHeight() - 4);
    g.setColour(paper.darker(0.25f));
    g.fillRect(area.getX() + 2, area.getY() + 2, area.getWidth() - 5, 1);
    g.fillRect(area.getX() + 2, area.getY() + 2, 1, area.getHeight() - 5);
    g.setColour(paper);
    g.fillRect(area.reduced(3));
    g.setColour(ink);
    g.setFont(textFont(13.0f, true));
    g.drawText(caption, area.reduced(8, 5), juce::Justification::topRight, false);
}

void ScopeView::paint(juce::Graphics& g)
{
    // The plate, stretched over the window as the editor's own.
    const juce::Image plate = EditorArtwork::background();
    g.drawImage(plate, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    DotMatrix::draw(g, "scope", (float)header.getX() + 2.5f, (float)header.getY() + 20.5f, 3.0f,
                    juce::Colour(0xff1a1014u));
    g.setColour(ink);
    g.setFont(textFont(15.0f));
    // The sum repeats the widths and gaps that resized() gives to the title and the two boxes. If
    // those change there, this text would overlap the boxes or drift away from them.
    g.drawText(voiceText(), header.withTrimmedLeft(90 + 190 + 8 + 110 + 16), juce::Justification::centredLeft,
               true);

    paintTrace(g);
    paintSpectrum(g);
    paintMeters(g);
}

void ScopeView::paintTrace(juce::Graphics& g) const
{
    paintScreen(g, traceArea, sound.probePoint().name() + (traceTriggered ? "" : "  free-running"));
    const auto inner = traceArea.reduced(6).toFloat();
    float lo = traceMin, hi = traceMax;
    // A flat trace would make yOf() divide by zero, so it gets a range of its own: a constant 0.5
    // becomes -0.5 to 1.5, and the margin then widens it to -0.66 to 1.66.
    if (!(hi - lo > 1e-9f))
    {
        lo -= 1.0f;
        hi += 1.0f;
    }
    const float margin = (hi - lo) * 0.08f;
    lo -= margin;
    hi += margin;
    auto yOf = [&](float v) { return inner.getBottom() - (v - lo) / (hi - lo) * inner.getHeight(); };
    for (float f : {0.25f, 0.5f, 0.75f})
    {
        g.setColour(gridLine);
        g.fillRect(inner.getX() + f * inner.getWidth(), inner.getY(), 1.0f, inner.getHeight());
        g.fillRect(inner.getX(), inner.getY() + f * inner.getHeight(), inner.getWidth(), 1.0f);
    }
    if (lo < 0.0f && hi > 0.0f)
    {
        g.setColour(axisLine);
        g.fillRect(inner.getX(), yOf(0.0f), inner.getWidth(), 1.0f);
    }
    if (traceValues.size() >= 2)
    {
        juce::Path line, fill;
        // The fill starts from the zero line or, when zero lies outside the shown range, from the
        // nearer edge of the screen.
        const float zero = std::clamp(yOf(0.0f), inner.getY(), inner.getBottom());
        const int n = (int)traceValues.size();
        // At most two points per pixel column: the minimum and maximum of its samples.
        const int columns = std::max(1, (int)inner.getWidth());
        fill.startNewSubPath(inner.getX(), zero);
        bool started = false;
        for (int c = 0; c < columns; ++c)
        {
            // Shares n samples among the columns; the 64-bit product cannot overflow for long
            // traces. With fewer samples than columns, a + 1 keeps each share non-empty, so
            // neighbouring columns repeat a sample: 3 samples on 6 columns give 0, 0, 1, 1, 2, 2.
            const int a = (int)((juce::int64)c * n / columns),
                      b = std::max(a + 1, (int)((juce::int64)(c + 1) * n / columns));
            float cmin = traceValues[(size_t)a], cmax = cmin;
            for (int i = a; i < std::min(b, n); ++i)
            {
                cmin = std::min(cmin, traceValues[(size_t)i]);
                cmax = std::max(cmax, traceValues[(size_t)i]);
            }
            const float x = inner.getX() + (float)c;
            if (!started)
            {
                line.startNewSubPath(x, yOf(traceValues[(size_t)a]));
                started = true;
            }
            // Drawing from maximum to minimum within the column keeps short peaks visible that
            // picking one sample per column would miss. The fill needs just the middle of the two.
            line.lineTo(x, yOf(cmax));
            if (cmin != cmax)
                line.lineTo(x, yOf(cmin));
            fill.lineTo(x, yOf(0.5f * (cmin + cmax)));
        }
        fill.lineTo(inner.getRight(), zero);
        fill.closeSubPath();
        g.setColour(traceFill.withMultipliedAlpha(0.5f));
        g.fillPath(fill);
        g.setColour(traceColour);
        g.strokePath(line, juce::PathStrokeType(1.5f));
    }
    g.setColour(labelInk);
    g.setFont(textFont(11.0f));
    // These labels give the edges of the screen, margin included, while the numbers beside the
    // trace give the true extremes.
    g.drawText(juce::String(hi, 3), inner.withHeight(14.0f).translated(3.0f, 0.0f),
               juce::Justification::topLeft, false);
    g.drawText(juce::String(lo, 3), inner.withTrimmedTop(inner.getHeight() - 14.0f).translated(3.0f, 0.0f),
               juce::Justification::bottomLeft, false);

    // The numbers beside the trace.
    paintScreen(g, statsArea, {});
    auto s = statsArea.reduced(10, 12);
    // Each call cuts 40 pixels off the top of `s`, so the order of the calls is the order on
    // screen.
    auto row = [&](const juce::String& name, const juce::String& value)
    {
        auto line = s.removeFromTop(40);
        g.setColour(labelInk);
        g.setFont(textFont(11.0f));
        g.drawText(name, line.removeFromTop(14), juce::Justification::left, false);
        g.setColour(ink);
        g.setFont(textFont(17.0f, true));
        g.drawText(value, line, juce::Justification::left, false);
    };
    row("max", juce::String(traceMax, 4));
    row("mean", juce::String(traceMean, 4));
    row("min", juce::String(traceMin, 4));
    const int periods = std::max(1, periodsBox.getSelectedId());
    // An untriggered trace has no known period, so its length is given in time: 1764 samples at
    // 88200 Hz read 20.0 ms.
    row("time base", traceTriggered ? juce::String(periods) + (periods == 1 ? " period" : " periods")
                                    : juce::String(traceValues.size() / rate() * 1000.0, 1) + " ms");
}

void ScopeView::paintSpectrum(juce::Graphics& g) const
{
    paintScreen(g, spectrumArea, "spectrum of the output");
    const auto inner = spectrumArea.reduced(6).withTrimmedBottom(14).toFloat();
    // The axis is logarithmic from 20 Hz to `top`, which is 20 kHz unless half the rate is lower.
    // With 20 kHz at the right edge, about 632 Hz falls in the middle.
    const double nyquist = rate() / 2.0, top = std::min(highestHz, nyquist);
    auto xOf = [&](double hz)
    { return inner.getX() + (float)(std::log(hz / lowestHz) / std::log(top / lowestHz)) * inner.getWidth(); };
    // Both values are negative or zero, so 0 dB lands at the top, -60 dB halfway down and -120 dB
    // at the bottom.
    auto yOf = [&](double db) { return inner.getY() + (float)(db / minDb) * inner.getHeight(); };
    g.setFont(textFont(10.0f));
    for (double hz : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        if (hz <= top)
        {
            g.setColour(gridLine);
            g.fillRect(xOf(hz), inner.getY(), 1.0f, inner.getHeight());
            g.setColour(labelInk);
            // The last mark's number stays inside the screen, ending at its line.
            const bool last = xOf(hz) > inner.getRight() - 20.0f;
            g.drawText(hz >= 1000.0 ? juce::String((int)(hz / 1000.0)) + "k" : juce::String((int)hz),
                       juce::Rectangle<float>(last ? xOf(hz) - 40.0f : xOf(hz) - 20.0f,
                                              inner.getBottom() + 1.0f, 40.0f, 12.0f),
                       last ? juce::Justification::topRight : juce::Justification::centredTop, false);
        }
    for (double db = -20.0; db > minDb; db -= 20.0)
    {
        g.setColour(gridLine);
        g.fillRect(inner.getX(), yOf(db), inner.getWidth(), 1.0f);
        g.setColour(labelInk);
        g.drawText(juce::String((int)db) + " dB",
                   juce::Rectangle<float>(inner.getX() + 2.0f, yOf(db) - 12.0f, 60.0f, 12.0f),
                   juce::Justification::bottomLeft, false);
    }
    auto curve = [&](const std::vector<float>& db, bool closed)
    {
        juce::Path p;
        const double binHz = rate() / fftSize;
        bool started = false;
        // Bin 0 is left out because the logarithm of 0 Hz does not exist. At 88200 Hz the bins are
        // about 21.5 Hz apart, so bins 1 to 928 lie within the axis.
        for (int k = 1; k < fftSize / 2; ++k)
        {
            const double hz = k * binHz;
            if (hz < lowestHz || hz > top)
                continue;
            const float x = xOf(hz), y = yOf(db[(size_t)k]);
            if (!started)
            {
                // The closed form begins and ends on the bottom edge to make a fillable area. The
                // open form leaves those sides out, so that the stroke follows the curve alone.
                if (closed)
                    p.startNewSubPath(x, inner.getBottom());
                else
                    p.startNewSubPath(x, y);
                started = true;
            }
            p.lineTo(x, y);
        }
        if (closed && started)
        {
            p.lineTo(xOf(top), inner.getBottom());
            p.closeSubPath();
        }
        return p;
    };
    g.saveState();
    // Keeps the strokes' width from spilling over the rim; restoreState() lifts the clip again for
    // whatever is painted next.
    g.reduceClipRegion(inner.toNearestInt());
    g.setColour(traceFill);
    g.fillPath(curve(spectrumDb, true));
    g.setColour(traceColour);
    g.strokePath(curve(spectrumDb, false), juce::PathStrokeType(1.0f));
    g.setColour(peakColour.withAlpha(0.8f));
    g.strokePath(curve(peakHoldDb, false), juce::PathStrokeType(1.0f));
    g.restoreState();
}

void ScopeView::paintMeters(juce::Graphics& g) const
{
    paintScreen(g, meterArea, {});
    // Two upright bars side by side, as on a mixing desk: the level and the engine's load.
    auto r = meterArea.reduced(10, 8);
    // `area` is a copy, so cutting the name and value strips off it leaves the caller's rectangle
    // alone. Both fractions are clamped here, and callers may pass values outside 0 to 1.
    auto column = [&](juce::Rectangle<int> area, const juce::String& name, double fraction,
                      double peakFraction, const juce::String& value, const juce::String& scaleTop,
                      const juce::String& scaleBottom)
    {
        g.setColour(labelInk);
        g.setFont(textFont(11.0f));
        g.drawText(name, area.removeFromTop(14), juce::Justification::centredLeft, false);
        auto text = area.removeFromBottom(34);
        g.setColour(ink);
        g.setFont(textFont(12.0f, true));
        g.drawFittedText(value, text, juce::Justification::centredLeft, 2, 1.0f);
        auto track = area.reduced(0, 4).withWidth(18).toFloat();
        g.setColour(gridLine);
        g.fillRect(track);
        g.setColour(traceColour);
        const float h = track.getHeight() * (float)std::clamp(fraction, 0.0, 1.0);
        g.fillRect(track.withTrimmedTop(track.getHeight() - h));
        g.setColour(peakColour);
        const float peakY = track.getBottom() - track.getHeight() * (float)std::clamp(peakFraction, 0.0, 1.0);
        // Near zero the mark is held 2 pixels above the bottom, so that it stays visible inside
        // the track.
        g.fillRect(track.getX(), std::min(peakY, track.getBottom() - 2.0f), track.getWidth(), 2.0f);
        g.setColour(labelInk);
        g.setFont(textFont(10.0f));
        const auto scale = track.withX(track.getRight() + 3.0f).withWidth(40.0f);
        g.drawText(scaleTop, scale, juce::Justification::topLeft, false);
        g.drawText(scaleBottom, scale, juce::Justification::bottomLeft, false);
    };
    // The level bar spans -60..0 dBFS, what a listener tells apart.
    auto levelFraction = [](double db) { return 1.0 + db / 60.0; };
    const auto left = r.removeFromLeft(r.getWidth() / 2);
    // A level of -15 dB fills 0.75 of the bar. Silence at -120 dB gives -1, which column() clamps
    // to an empty bar.
    column(left, "level", levelFraction(levelRmsDb), levelFraction(levelPeakDb),
           "pk " + dbText(levelPeakDb) + "\nrms " + dbText(levelRmsDb), "0 dB",
           juce::String::fromUTF8("\xe2\x88\x92") + "60");
    // Read once, so that the bar, the mark and the text show the same measurement.
    const BlockLoad load = sound.blockLoad();
    column(r, "CPU", load.average, load.peak,
           juce::String(load.average * 100.0, 1) + " %\npk " + juce::String(load.peak * 100.0, 1) + " %",
           "100%", "0");
}

//==============================================================================

ScopeWindow::ScopeWindow(SoundController& sound, juce::Button& scopeToggle)
    : juce::DocumentWindow("Scope", juce::Colours::black, juce::DocumentWindow::allButtons, true),
      owner(scopeToggle)
{
    view = new ScopeView(sound);
    setUsingNativeTitleBar(true);
    // The window takes ownership and deletes the view with itself, so `view` must not be deleted
    // elsewhere. The second argument fits the window to the view's size.
    setContentOwned(view, true);
    setResizable(true, false);
    setResizeLimits(640, 420, 4000, 3000);
    // Empty bounds mean that no scope window has been closed yet in this run; the first one is
    // centred at the view's own size.
    if (!rememberedBounds.isEmpty())
        setBounds(rememberedBounds);
    else
        centreWithSize(view->getWidth(), view->getHeight());
    setVisible(true);
}

ScopeWindow::~ScopeWindow()
{
    // Stored in the destructor, so the position is kept whichever way the window goes: close
    // button, Escape or the switch itself.
    rememberedBounds = getBounds();
}

void ScopeWindow::closeButtonPressed()
{
    // The switch's handler deletes this window: nothing here may run after it.
    owner.setToggleState(false, juce::sendNotificationSync);
}

bool ScopeWindow::keyPressed(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::escapeKey) && !key.getModifiers().isAnyModifierKeyDown())
    {
        // As with the close button, the window may be gone after this call, so what follows must
        // not touch a member. Returning a constant does not.
        owner.setToggleState(false, juce::sendNotificationSync);
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}
