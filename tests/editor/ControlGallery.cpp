// The control galleries.
#include "ControlGallery.h"

#include "editor/CurveBackgrounds.h"
#include "editor/EditorArtwork.h"
#include "editor/LabeledLabel.h"

namespace
{
// Builds two component trees on the editor's plate, with fixed coordinates and sample values in
// place of a running sound. Both constructors hand new controls to add(), which takes ownership,
// shows them and sets their bounds; helpers such as this one and makeFormulaField() give them
// their looks. Controls inherit the plate's look unless they are given another. In the mockup the
// background is painted first, then the controls, then the sample curves over them. Deletion runs
// the other way round: controls go before the looks they use.
juce::Slider* makeSlider(const juce::String& name, juce::Slider::SliderStyle style, double value,
                         bool textBox)
{
    auto* slider = new juce::Slider(name);
    slider->setSliderStyle(style);
    // With a text box the value moves in steps of 0.01; an interval of 0 leaves the slider
    // continuous. The range is set before the value because setValue() fits the value to the range
    // in force.
    slider->setRange(0.0, 1.0, textBox ? 0.01 : 0.0);
    slider->setValue(value, juce::dontSendNotification);
    if (textBox)
    {
        slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 18);
        // Alpha 0, so whatever lies behind the text box shows through.
        slider->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x00ffffffu));
        slider->setTextBoxIsEditable(true);
    }
    else
        slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    return slider;
}
} // namespace

// The look is given the address of the plate member, so plate has to stay declared before look in
// the class: members are built in declaration order, whatever the order written here.
GalleryPlate::GalleryPlate() : plate(EditorArtwork::background()), look(&plate, this)
{
    setSize(EditorArtwork::plateWidth, EditorArtwork::plateHeight);
    // Children without a look of their own find this one through their parent, so controls passed
    // to add() need no call of their own.
    setLookAndFeel(&look);
}

// Undoes the constructor while all members still exist. A LookAndFeel must not be destroyed while
// a component still refers to it.
GalleryPlate::~GalleryPlate()
{
    // Deletes the controls first, among them the combo boxes that point to plainLook. A component
    // removes itself from its parent when it is deleted.
    owned.clear();
    setLookAndFeel(nullptr);
}

void GalleryPlate::paint(juce::Graphics& g)
{
    g.drawImage(plate, getLocalBounds().toFloat());
}

// Text in a box wider than 120 pixels starts at the left; anything narrower is centred. So the
// 130-pixel row titles line up at the left, while a 100-pixel state name stands centred under its
// button. A box of exactly 120 is centred.
juce::Label& GalleryPlate::legend(const juce::String& text, juce::Rectangle<int> bounds, float height,
                                  bool bold)
{
    auto& label = add(new juce::Label({}, text), bounds);
    label.setFont(EditorFonts::font(height, bold));
    label.setJustificationType(bounds.getWidth() > 120 ? juce::Justification::centredLeft
                                                       : juce::Justification::centred);
    // Takes away the label's inner border, so that 10-pixel text has the full height of a 12-pixel
    // box.
    label.setBorderSize({0, 0, 0, 0});
    return label;
}

// Sets every colour of the field, so a caller that wants a different background or text colour
// must change it after this call, as the flashed and greyed fields do.
void GalleryPlate::makeFormulaField(juce::Label& label, float fontHeight, const juce::String& text)
{
    label.setFont(EditorFonts::font(fontHeight));
    label.setJustificationType(juce::Justification::centredLeft);
    // A single click opens the editor, and the last argument keeps the typed text when the focus
    // is lost.
    label.setEditable(true, true, false);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The TextEditor colours are stored on the label and passed to the editor it creates, so they
    // have to be set before that editor opens.
    label.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xffbcbcffu));
    label.setText(text, juce::dontSendNotification);
}

StatesGallery::StatesGallery()
{
    // State columns start at 150, clear of the row titles, which span 12 to 142.
    const int left = 150;
    const char* const buttonStates[] = {"released", "mouse over",    "pressed",
                                        "disabled", "save-as blink", "blink, dark"};

    // Buttons of both heights in every state.
    struct ButtonRow
    {
        const char* title;
        int y, w, h;
        const char* name;
        bool toggle;
    };
    const ButtonRow rows[] = {{"buttons, 24 px", 16, 80, 24, "SAVE AS", false},
                              {"buttons, 16 px", 66, 80, 16, "UNDO", false},
                              {"switches, 24 px", 108, 80, 24, "LP24", true},
                              {"switches, 16 px", 158, 80, 16, "monophonic", true}};
    for (const auto& row : rows)
    {
        legend(row.title, {12, row.y, 130, row.h}, 12.0f, true);
        for (int s = 0; s < 6; ++s)
        {
            // Columns are 110 pixels apart: the six 80-pixel buttons start at 150, 260, 370, 480,
            // 590 and 700.
            const int x = left + s * 110;
            // The casts give both branches the common base type, which the conditional operator
            // needs because neither button class derives from the other.
            juce::Button* button = row.toggle ? (juce::Button*)new juce::ToggleButton(row.name)
                                              : (juce::Button*)new juce::TextButton(row.name);
            add(button, {x, row.y, row.w, row.h});
            const char* state = buttonStates[s];
            if (row.toggle)
            {
                // These names replace the push-button names column by column, so their order must
                // match the conditions below: columns 2, 3 and 5 are on, 1 and 3 have the mouse
                // over them, 4 and 5 are disabled.
                const char* switchStates[] = {"off",      "mouse over",  "on", "on, mouse over",
                                              "disabled", "disabled, on"};
                state = switchStates[s];
                button->setToggleState(s == 2 || s == 3 || s == 5, juce::dontSendNotification);
                if (s == 1 || s == 3)
                    button->setState(juce::Button::buttonOver);
                button->setEnabled(s < 4);
            }
            else
            {
                if (s == 1)
                    button->setState(juce::Button::buttonOver);
                if (s == 2)
                    button->setState(juce::Button::buttonDown);
                button->setEnabled(s != 3);
                // The two blink columns are ordinary enabled buttons that differ only in their
                // button colour.
                if (s == 4)
                    button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xfffbffbbu));
                if (s == 5)
                    button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xffbbbbffu));
            }
            // The name is 10 pixels wider than the button on both sides and starts 3 below it: for
            // the first button, at (150, 16) and 80 x 24, that gives x 140, y 43, width 100.
            legend(state, {x - 10, row.y + row.h + 3, row.w + 20, 12});
        }
    }

    // Labels: formula fields, the message line, labelled fields with their captions.
    legend("formula fields", {12, 206, 130, 24}, 12.0f, true);
    auto& field = add(new juce::Label("wave form label"), {left, 206, 320, 24});
    makeFormulaField(field, 15.0f, "sin(VCO1) * ENV1 + 0.3 * WAVE2(VCO2)");
    legend("editable, 24 px: a 2-pixel recess", {left, 233, 320, 12});
    auto& flashed = add(new juce::Label("wave form label"), {left + 340, 206, 320, 24});
    makeFormulaField(flashed, 15.0f, "sin(VCO1) * 4");
    // Has to follow makeFormulaField(), which makes the background transparent. Alpha 0xe0 leaves
    // the red slightly see-through.
    flashed.setColour(juce::Label::backgroundColourId, juce::Colour(0xe0ff0000u));
    legend("saturation flash", {left + 340, 233, 320, 12});
    auto& greyed = add(new juce::Label("frequency label"), {left + 680, 206, 280, 24});
    makeFormulaField(greyed, 15.0f, "f * 4 * (1 + ENV2)");
    greyed.setColour(juce::Label::textColourId, juce::Colour(0xff888888u));
    legend("filter OFF: greyed formula", {left + 680, 233, 280, 12});

    legend("message line", {12, 254, 130, 22}, 12.0f, true);
    auto& message = add(new juce::Label("message", "A bright lead: X1 opens the filter, X2 adds the octave"),
                        {left, 254, 536, 22});
    message.setFont(EditorFonts::font(15.0f));
    message.setJustificationType(juce::Justification::centred);
    legend("not editable: shows the plate", {left, 277, 536, 12});
    auto& editableMessage =
        add(new juce::Label("message", "Help line being edited"), {left + 560, 254, 400, 22});
    editableMessage.setFont(EditorFonts::font(15.0f));
    editableMessage.setJustificationType(juce::Justification::centred);
    editableMessage.setEditable(true, true, false);
    editableMessage.setColour(juce::Label::textColourId, juce::Colours::white);
    legend("made editable: a recess", {left + 560, 277, 400, 12});

    legend("labelled fields", {12, 300, 130, 15}, 12.0f, true);
    const char* captions[] = {"VCO1 freq : ", "Y1 = ", "g(x,y,z)"};
    const char* formulas[] = {"f * 1.005", "sin(VCO1) * 0.5 + 0.5", "x * (1 - y) + z"};
    for (int i = 0; i < 3; ++i)
    {
        // Fields start at 220 rather than 150, which leaves room at the left for the captions.
        // They are 15 high and 20 apart, so their tops are at 300, 320 and 340.
        auto& labelled = add(new LabeledLabel("Y label", captions[i]), {left + 70, 300 + 20 * i, 250, 15});
        makeFormulaField(labelled, 13.0f, formulas[i]);
        // add() shows and owns only the field. Its caption is a separate component that is put on
        // the plate here but not into owned, because it belongs to the field.
        addAndMakeVisible(labelled.caption);
    }
    auto& editing = add(new LabeledLabel("Y label", "Y2 = "), {left + 470, 300, 250, 15});
    makeFormulaField(editing, 13.0f, "Y1 * ENV3");
    addAndMakeVisible(editing.caption);
    // Opened last, once the font, colours and text that the editor takes over are in place.
    editing.showEditor();
    legend("being typed in", {left + 470, 318, 250, 12});
    auto& small = add(new juce::Label("new label", "velocity sensitive"), {left + 470, 340, 100, 10});
    small.setFont(EditorFonts::font(10.0f));
    small.setJustificationType(juce::Justification::centredRight);
    legend("sensitivity label, 10 px", {left + 580, 338, 160, 12});

    // Sliders: vertical with and without a text box, horizontal, and disabled ones.
    legend("sliders", {12, 380, 130, 15}, 12.0f, true);
    struct SliderCase
    {
        const char* name;
        juce::Slider::SliderStyle style;
        double value;
        bool textBox, enabled;
        juce::Rectangle<int> bounds;
        const char* state;
    };
    const SliderCase sliders[] = {
        {"X1", juce::Slider::LinearVertical, 0.35, true, true, {left, 380, 33, 136}, "X slider"},
        {"X2", juce::Slider::LinearVertical, 0.8, true, false, {left + 60, 380, 33, 136}, "disabled"},
        {"VOL", juce::Slider::LinearVertical, 0.7, false, true, {left + 120, 380, 40, 168}, "volume"},
        {"portamento",
         juce::Slider::LinearHorizontal,
         0.3,
         false,
         true,
         {left + 220, 400, 120, 24},
         "horizontal"},
        {"poly sens", juce::Slider::LinearHorizontal, 0.6, false, true, {left + 380, 400, 78, 24}, "short"},
        {"portamento",
         juce::Slider::LinearHorizontal,
         0.5,
         false,
         false,
         {left + 500, 400, 120, 24},
         "disabled"},
    };
    for (const auto& s : sliders)
    {
        auto& slider = add(makeSlider(s.name, s.style, s.value, s.textBox), s.bounds);
        slider.setEnabled(s.enabled);
        // Names go under the sliders. For a 33-pixel vertical slider the box is widened by 15 on
        // both sides to 63, or the text would not fit; horizontal ones use their own width. The
        // volume slider reaches lowest: it ends at 548 and its name at 562, still on the 571-pixel
        // plate.
        const bool vertical = s.style == juce::Slider::LinearVertical;
        legend(s.state, vertical
                            ? juce::Rectangle<int>(s.bounds.getX() - 15, s.bounds.getBottom() + 2, 63, 12)
                            : juce::Rectangle<int>(s.bounds.getX(), s.bounds.getBottom() + 3,
                                                   s.bounds.getWidth(), 12));
    }

    legend("plain boxes", {left + 220, 470, 100, 24}, 12.0f, true);
    auto& category = add(new juce::ComboBox("Category"), {left + 330, 470, 112, 24});
    // A look set on the component itself overrides the one inherited from the plate. The box keeps
    // a reference to it, so it must be gone before plainLook is.
    category.setLookAndFeel(&plainLook);
    category.addItem("Leads", 2);
    // Selects by item id, not by position: id 2 is the first and only entry. Id 0 would mean no
    // selection.
    category.setSelectedId(2, juce::dontSendNotification);
    category.setColour(juce::ComboBox::buttonColourId, juce::Colour(0xffff40c0u));
    auto& preset = add(new juce::ComboBox("Preset"), {left + 450, 470, 150, 24});
    preset.setLookAndFeel(&plainLook);
    preset.addItem("Space Invaders Lead", 1);
    preset.setSelectedId(1, juce::dontSendNotification);
    preset.setColour(juce::ComboBox::buttonColourId, juce::Colour(0xffff40c0u));
    legend("the preset and category boxes keep the plain look", {left + 330, 497, 320, 12});
}

namespace
{
struct CurvePreview
{
    CurveKind kind;
    int index;
    juce::Point<int> position;
    // Rows count downwards from the top, so a smaller row is a higher value. At least one point is
    // needed, because painting reads the last one.
    std::vector<juce::Point<int>> points; // grid points
    int baseRow;                          // grid row of the value 0
};

// The large layout with a few curves drawn as the curve editor draws them: translucent fill
// down to the zero row, a 1-pixel line, and a 9 x 9 square on every control point.
const std::vector<CurvePreview>& mockupCurves()
{
    // Built once, on the first call, and returned by reference. Columns run to 224 for wave and g,
    // 172 for env and 37 for rel. Two points in the same column make a vertical jump, as {112, 0}
    // and {112, 200} do. The zero row is 100 or 94, but 47, the middle, for env 4.
    static const std::vector<CurvePreview> curves = {
        {CurveKind::wave, 0, {3, 248}, {{0, 100}, {40, 14}, {112, 60}, {180, 186}, {224, 100}}, 100},
        {CurveKind::g, 0, {240, 248}, {{0, 190}, {80, 150}, {112, 100}, {144, 50}, {224, 10}}, 100},
        {CurveKind::wave, 1, {477, 248}, {{0, 100}, {112, 0}, {112, 200}, {224, 100}}, 100},
        {CurveKind::wave, 4, {714, 248}, {{0, 30}, {60, 30}, {60, 160}, {224, 160}}, 100},
        {CurveKind::env, 0, {3, 464}, {{0, 94}, {30, 0}, {80, 40}, {172, 40}}, 94},
        {CurveKind::rel, 0, {187, 464}, {{0, 0}, {3, 94}, {37, 94}}, 94},
        {CurveKind::env, 1, {240, 464}, {{0, 0}, {172, 0}}, 94},
        {CurveKind::rel, 1, {424, 464}, {{0, 0}, {12, 70}, {37, 94}}, 94},
        {CurveKind::env, 4, {477, 464}, {{0, 47}, {40, 5}, {110, 80}, {172, 47}}, 47},
        {CurveKind::rel, 4, {661, 464}, {{0, 0}, {3, 94}, {37, 94}}, 94},
    };
    return curves;
}
} // namespace

// Places every control by fixed coordinates. Controls added later lie in front of earlier ones, so
// the order matters where two overlap. The X sliders step by 37 pixels with a width of 33, which
// puts them at 941, 978, 1015 and 1052 with values 0.2, 0.4, 0.6 and 0.8.
EditorMockup::EditorMockup()
{
    // Sliders first: X1...X4 with their text boxes, the volume, portamento and poly sens.
    for (int k = 1; k <= 4; ++k)
        add(makeSlider("X" + juce::String(k), juce::Slider::LinearVertical, 0.2 * k, true),
            {941 + 37 * (k - 1), 0, 33, 136});
    add(makeSlider("VOL", juce::Slider::LinearVertical, 0.75, false), {890, 40, 40, 168});
    add(makeSlider("portamento", juce::Slider::LinearHorizontal, 0.25, false), {744, 27, 120, 24});
    add(makeSlider("poly sens", juce::Slider::LinearHorizontal, 0.4, false), {808, 99, 78, 24});

    auto& message =
        add(new juce::Label("message", "Saw lead: X1 brightness, X2 detune, X3 vibrato, X4 drive"),
            {250, 99, 536, 22});
    message.setFont(EditorFonts::font(15.0f));
    message.setJustificationType(juce::Justification::centred);

    // All three formula fields end at column 870; their left edges differ because the captions
    // before them have different widths.
    makeFormulaField(add(new juce::Label("wave form label"), {176, 124, 694, 24}), 15.0f,
                     "(2 * VCO1 - 1) * ENV1 * (0.7 + 0.3 * X4) + Y1 * 0.2");
    makeFormulaField(add(new juce::Label("frequency label"), {161, 189, 709, 24}), 15.0f,
                     "f * (1 + 12 * X1 * ENV2)");
    makeFormulaField(add(new juce::Label("resonance label"), {161, 220, 709, 24}), 15.0f, "0.3 + 0.5 * X3");

    // VCO1, Y1 and Y2 in use: three 21-pixel fields at 150, 181 and 207.
    auto& vco = add(new LabeledLabel("VCO label", "VCO1 freq : "), {1020, 150, 250, 21});
    makeFormulaField(vco, 13.0f, "f * (1.003 + 0.01 * X2)");
    auto& y1 = add(new LabeledLabel("Y label", "Y1 = "), {1020, 181, 250, 21});
    makeFormulaField(y1, 13.0f, "sin(VCO1 + 0.02 * sin(t * 5) * X3)");
    auto& y2 = add(new LabeledLabel("Y label", "Y2 = "), {1020, 207, 250, 21});
    makeFormulaField(y2, 13.0f, "WAVE2(VCO1) * vel");
    for (auto* l : {&vco, &y1, &y2})
        addAndMakeVisible(l->caption);

    const char* filters[] = {"LP12", "LP24", "BP", "HP", "OFF"};
    for (int i = 0; i < 5; ++i)
    {
        // Five 72-pixel switches with gaps of 8, from 126 to 518; only "LP24" is on.
        auto& t = add(new juce::ToggleButton(filters[i]), {126 + 80 * i, 160, 72, 24});
        t.setToggleState(i == 1, juce::dontSendNotification);
    }
    const char* modes[] = {"monophonic", "polyphonic", "monopoly"};
    const int modeX[] = {734, 804, 874};
    for (int i = 0; i < 3; ++i)
        add(new juce::ToggleButton(modes[i]), {modeX[i], 8, 67, 16})
            .setToggleState(i == 2, juce::dontSendNotification);

    add(new juce::TextButton("SAVE"), {534, 56, 64, 24}).setEnabled(false);
    add(new juce::TextButton("PREV"), {686, 20, 32, 16});
    add(new juce::TextButton("NEXT"), {686, 38, 32, 16}).setState(juce::Button::buttonOver);
    add(new juce::TextButton("SAVE AS"), {598, 56, 80, 24});
    const char* sensitivities[] = {"velocity sensitive", "pitch bend sensitive", "mod wheel sensitive",
                                   "aftertouch sensitive"};
    for (int i = 0; i < 4; ++i)
    {
        auto& l = add(new juce::Label("new label", sensitivities[i]), {689, 59 + 10 * i, 100, 10});
        l.setFont(EditorFonts::font(10.0f));
        l.setJustificationType(juce::Justification::centredRight);
        // Has to come after add(), which makes the label visible. The other three stay hidden but
        // keep their places.
        l.setVisible(i == 0);
    }
    add(new juce::TextButton("UNDO"), {398, 69, 42, 16});
    add(new juce::TextButton("REDO"), {442, 69, 42, 16}).setEnabled(false);
    add(new juce::ToggleButton("symbol list"), {995, 533, 150, 24});
    add(new juce::ToggleButton("sus. ped. mono"), {797, 65, 99, 16});
    // "release portamento" lies behind "portamento" while it is on.
    auto& release = add(new juce::ToggleButton("release portamento"), {797, 49, 99, 16});
    release.setToggleState(true, juce::dontSendNotification);
    // Its top two rows, 49 and 50, overlap the portamento slider, which covers 27 to 50. Having
    // been added later, it would otherwise lie in front.
    release.toBack();
    add(new juce::ToggleButton("retrigger"), {797, 81, 99, 16})
        .setToggleState(true, juce::dontSendNotification);

    auto& category = add(new juce::ComboBox("Category"), {406, 26, 112, 24});
    category.addItem("Leads", 2);
    category.setSelectedId(2, juce::dontSendNotification);
    auto& preset = add(new juce::ComboBox("Preset"), {526, 26, 150, 24});
    preset.addItem("Space Invaders Lead", 1);
    preset.setSelectedId(1, juce::dontSendNotification);
    for (auto* box : {&category, &preset})
    {
        box->setLookAndFeel(&plainLook);
        box->setColour(juce::ComboBox::buttonColourId, juce::Colour(0xffff40c0u));
    }
}

// Replaces the base class's plain plate with the background that EditorArtwork paints for the
// editor.
void EditorMockup::paint(juce::Graphics& g)
{
    EditorArtwork::paintEditorBackground(g);
}

// JUCE calls this after the children have been painted, so the curves cover any control they
// overlap. Each pass draws the picture, then the fill, the line and the point squares, later steps
// lying on top.
void EditorMockup::paintOverChildren(juce::Graphics& g)
{
    for (const auto& c : mockupCurves())
    {
        const auto image = CurveBackgrounds::get(c.kind, c.index, false);
        // Images are drawn with the current opacity, and each pass sets translucent colours, so it
        // is made full again before the next picture.
        g.setOpacity(1.0f);
        g.drawImageAt(image, c.position.x, c.position.y);
        // The 4 skips the picture's margin; the extra half centres the line on a pixel. For the
        // first curve, row 100 lies at 248 + 4.5 + 100 = 352.5, so a 1-pixel stroke fills exactly
        // row 352.
        const juce::Point<float> origin(c.position.toFloat() + juce::Point<float>(4.5f, 4.5f));
        // Two paths with the same points: the fill is closed along the zero row, while the line
        // stays open so that no edge is stroked there.
        juce::Path fill, line;
        // Starts on the zero row at column 0, where every sample curve begins.
        fill.startNewSubPath(origin + juce::Point<float>(0.0f, (float)c.baseRow));
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            const auto p = origin + c.points[i].toFloat();
            fill.lineTo(p);
            if (i == 0)
                line.startNewSubPath(p);
            else
                line.lineTo(p);
        }
        // Drops from the last point to the zero row; closing the path then runs back along that
        // row to the start.
        fill.lineTo(origin + juce::Point<float>((float)c.points.back().x, (float)c.baseRow));
        fill.closeSubPath();
        g.setColour(juce::Colour(0x773c2aa5u));
        g.fillPath(fill);
        g.setColour(juce::Colour(0xff3c2aa5u));
        g.strokePath(line, juce::PathStrokeType(1.0f));
        for (const auto& point : c.points)
        {
            // No margin is added here, which centres the 9 x 9 square on its point. For the first
            // curve's {40, 14} the corner is (43, 262), and the square covers columns 43 to 51
            // around the drawn column 3 + 4 + 40 = 47. At column 224 it ends exactly at the edge
            // of the 233-pixel picture.
            const auto corner = c.position + point;
            g.setColour(juce::Colour(0x80808080u));
            g.fillRect(corner.x, corner.y, 9, 9);
            g.setColour(juce::Colours::black);
            g.drawRect(corner.x, corner.y, 9, 9, 1);
        }
    }
}
