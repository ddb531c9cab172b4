// The formula parser. There is no tokenizer: a text is split at its lowest-priority operator
// outside parentheses, searching from the right (so every operator, ^ included, groups to
// the left), and both sides are compiled recursively. A text without such an operator is a
// parenthesised text, a function call, a symbol or a number.
#include "formula/Anal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Only the space counts as blank, here and in the other helpers. An empty text is blank too, so
// callers need no separate test for it.
bool isBlank(std::string_view t)
{
    return t.find_first_not_of(' ') == std::string_view::npos;
}

// A blank text gives its size, so callers can test the result against size() before indexing.
size_t firstNonBlank(std::string_view t)
{
    const size_t i = t.find_first_not_of(' ');
    return i == std::string_view::npos ? t.size() : i;
}

// substr cuts the count to the text's length, so a text shorter than the prefix compares unequal
// instead of being read past its end.
bool startsWith(std::string_view t, std::string_view prefix)
{
    return t.substr(0, prefix.size()) == prefix;
}

/** Rightmost position of one of `ops` outside parentheses, or npos. */
size_t rightmostOperator(std::string_view t, const char* ops)
{
    // Read from the right, a ')' enters a level and a '(' leaves it.
    int depth = 0;
    // The index is tested before it is decremented, so the unsigned counter stops cleanly at 0.
    // Taking the rightmost match is what groups to the left: "8-3-2" splits at the second '-',
    // giving (8-3)-2 = 3.
    for (size_t i = t.size(); i-- > 0;)
    {
        // strchr also matches the terminator of `ops`, so a null character in the text has to be
        // ruled out explicitly below.
        const char c = t[i];
        if (c == ')')
            ++depth;
        else if (c == '(')
            --depth;
        else if (depth == 0 && std::strchr(ops, c) != nullptr && c != '\0')
            return i;
    }
    return std::string_view::npos;
}

bool has(int flags, int bit)
{
    return (flags & bit) != 0;
}

// Undoes its increment on every return path of analyseText, so siblings are compiled at the same
// depth and depth is back to 0 after the outermost call.
struct RaiseDepth
{
    explicit RaiseDepth(int& d) : depth(d) { ++depth; }
    ~RaiseDepth() { --depth; }
    int& depth;
};
} // namespace

Anal::Anal(const char* text, ZimlaEngine* p) : processor(p)
{
    // The root stays out of parseNodes until it has compiled, so that its operands, which register
    // themselves on the way, all come before it.
    auto* root = new dataAnal();
    typeFlags = analyse(text != nullptr ? text : "", rootEvaluator, root);
    whole = {}; // the caller's text, which the blamed offsets refer to, is not kept
    // On a refusal only the unregistered root is freed here. Operands that compiled before the
    // failure stay in parseNodes for the destructor, and `nodes` stays null, which makes root()
    // return null.
    if (typeFlags == 0)
    {
        delete root;
        return;
    }

    parseNodes.push_back(root);
    // A stepped result gets a smoothing node on top. It takes the old root as operand 1, with the
    // old root's evaluator, and becomes the last node itself, because evaluate() starts at
    // nodeCount - 1.
    if (root->smoothPolicy == Stepped)
    {
        auto* s = new dataAnal();
        s->operand1 = (int)parseNodes.size() - 1;
        s->evaluator1 = rootEvaluator;
        parseNodes.push_back(s);
        rootEvaluator = &smooth_operator;
    }

    nodeCount = (int)parseNodes.size();
    // Operands are indices rather than pointers, so copying the nodes in the same order keeps
    // every link valid.
    nodes = new dataAnal[(size_t)nodeCount];
    for (int i = 0; i < nodeCount; ++i)
    {
        // The copy goes field by field: a field added to dataAnal that the parser fills must be
        // added here too, or its value is lost with the parse node. The processor is the
        // exception, set here for all nodes at once.
        const dataAnal& from = *parseNodes[(size_t)i];
        dataAnal& to = nodes[i];
        to.allocator = from.allocator;
        to.operand1 = from.operand1;
        to.evaluator1 = from.evaluator1;
        to.operand2 = from.operand2;
        to.evaluator2 = from.evaluator2;
        to.symbolIndex = from.symbolIndex;
        to.constant = from.constant;
        to.smoothPolicy = from.smoothPolicy;
        to.processor = processor;
        delete parseNodes[(size_t)i];
    }
    // The parse nodes were deleted one by one during the copy; without this the destructor would
    // delete them again.
    parseNodes.clear();
}

Anal::~Anal()
{
    // Empty after a successful compile; after a refusal it still owns the operands that were
    // finished before the failure.
    for (auto* n : parseNodes)
        delete n;
    delete[] nodes; // each node frees its own buffers
}

int Anal::analyse(const char* text, Evaluator& evaluatorSlot, dataAnal* node)
{
    const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
    // Only an outermost call sets the text that blamed offsets are measured against; a call made
    // during a compile keeps the outer one.
    if (depth == 0)
        whole = t;
    return analyseText(t, evaluatorSlot, node);
}

int Anal::offsetOf(std::string_view part) const
{
    // Compared as addresses: a part from elsewhere (the "0" of a sign) is no pointer into it.
    const auto at = reinterpret_cast<std::uintptr_t>(part.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
    // A refusal that blames nothing passes an empty view with a null pointer, and this test turns
    // it into -1. In "2*x" the part "x" lies at offset 2, so failAt reports [2, 3).
    if (part.data() == nullptr || whole.data() == nullptr || at < begin ||
        at + part.size() > begin + whole.size())
        return -1;
    return (int)(at - begin);
}

int Anal::failAt(std::string_view part, const std::string& message)
{
    // Reset on each refusal, so a quoted message never leaves its flag behind for a later unquoted
    // one.
    quotesPart = false;
    errorStart = offsetOf(part);
    errorEnd = errorStart < 0 ? -1 : errorStart + (int)part.size();
    // snprintf never writes past the buffer, so a message of any length is cut to fit.
    std::snprintf(errorText, sizeof(errorText), "%s", message.c_str());
    // 0 is the "refused" value of TypeFlags, so callers can return this result directly.
    return 0;
}

int Anal::failQuoting(std::string_view part, const std::string& before, const std::string& after)
{
    // failAt clears quotesPart, so it has to run before the flag and the two pieces are stored.
    failAt(part, before + std::string(part) + after);
    quotesPart = true;
    quoteBefore = before;
    quoteAfter = after;
    return 0;
}

std::string Anal::errorTextQuoting(std::string_view part) const
{
    if (!quotesPart)
        return errorText;
    // Put together again from the stored pieces, so unlike errorText it is not cut to
    // errorTextSize.
    return quoteBefore + std::string(part) + quoteAfter;
}

int Anal::compileOperand(std::string_view text, Evaluator& slot, int& index)
{
    auto* operand = new dataAnal();
    const int flags = analyseText(text, slot, operand);
    if (flags == 0)
    {
        // Not yet in parseNodes, so nothing else would free it. `index` is left untouched.
        delete operand;
        return 0;
    }
    // Registered only after its own operands. Leaving smoothing nodes aside, "2+3*4" gives 2, 3
    // and 4 the indices 0, 1 and 2, the product 3, and the root, pushed by the constructor, 4.
    parseNodes.push_back(operand);
    index = (int)parseNodes.size() - 1;
    return flags;
}

int Anal::analyseText(std::string_view text, Evaluator& slot, dataAnal* node)
{
    // Parentheses raise the depth as well as operands. Since operators group to the left, a plain
    // chain nests too: the first of n added terms is reached at depth n, so a sum of 500 numbers
    // passes and one of 501 is refused.
    RaiseDepth guard(depth);
    if (depth > maxNestingDepth)
        return failAt({}, "syntax error : formula nested too deeply");

    // 1. Sum and difference; an empty left side means a leading sign.
    size_t at = rightmostOperator(text, "+-");
    if (at != std::string_view::npos)
    {
        // A sign becomes a subtraction from zero and therefore binds more loosely than the other
        // operators: "-2^2" is 0-(2^2) = -4.
        std::string_view left = text.substr(0, at);
        if (isBlank(left))
            left = "0";
        return binaryOperator(left, text.substr(at + 1), text.substr(at, 1), slot, node);
    }

    // 2. Product and quotient.
    at = rightmostOperator(text, "*/");
    // '*' and '/' share one search, so the rightmost of either splits first: "8/2*3" is (8/2)*3 =
    // 12.
    if (at != std::string_view::npos)
        return binaryOperator(text.substr(0, at), text.substr(at + 1), text.substr(at, 1), slot, node);

    // 3. Power.
    at = rightmostOperator(text, "^");
    // Powers group to the left as well: "2^3^2" is (2^3)^2 = 64.
    if (at != std::string_view::npos)
        return binaryOperator(text.substr(0, at), text.substr(at + 1), text.substr(at, 1), slot, node);

    // 4. Parentheses create no node.
    const size_t start = firstNonBlank(text);
    const size_t last = text.find_last_not_of(' ');
    if (start < text.size() && text[start] == '(' && last != std::string_view::npos && last > start &&
        text[last] == ')')
    {
        const std::string_view inside = text.substr(start + 1, last - start - 1);
        if (isBlank(inside))
            return failQuoting(text.substr(start, last - start + 1), "\"",
                               "\": nothing between the parentheses");
        // The inside is compiled into the caller's own slot and node.
        return analyseText(inside, slot, node);
    }

    // 5. Nothing to compile: only the whole formula can be blank here, since operands,
    // arguments and parenthesised parts are looked at before they are compiled.
    if (start >= text.size())
        return failAt({}, "Please enter a formula");

    // 6. Names, by prefix, in a fixed order: the first match decides.
    const std::string_view t = text.substr(start);
    // A matching prefix is final: if the rest does not fit, the text is refused and no later name
    // is tried. Within a table, a name that begins with another one must therefore stand before
    // it.
    for (int i = 0; i < 2; ++i)
        if (startsWith(t, i == 0 ? "min" : "max"))
            return twoArgumentFunction(text, start + 3, i, slot, node);
    for (int i = 0; i < 6; ++i)
        if (startsWith(t, unaireFuncList[i]))
            return oneArgumentFunction(text, start + std::strlen(unaireFuncList[i]), i, slot, node);
    for (int i = 0; i < plainSymbolCount; ++i)
        if (startsWith(t, zeroaireFuncList[i]))
            return plainSymbol(text, start + std::strlen(zeroaireFuncList[i]), i, slot, node);
    if (startsWith(t, "WAVE"))
        return indexedFunction(text, start + 4, 0, slot, node);
    if (startsWith(t, "G"))
        return indexedFunction(text, start + 1, 1, slot, node);
    for (int i = 0; i < 5; ++i)
        if (startsWith(t, zeroaireIndexedFuncList[i]))
            return indexedSymbol(text, start + std::strlen(zeroaireIndexedFuncList[i]), i, slot, node);

    // Unknown names end up here as well; strtod reads no number from them and number() refuses
    // them.
    return number(text, slot, node);
}

int Anal::nothingOnTheRight(std::string_view op)
{
    // The side is blank up to the end of its part of the text; what follows that part in the
    // whole formula says what went wrong. "f ** 2" splits at its last '*', so the first one
    // is the one that finds nothing on its right: the second has nothing on its left.
    const int at = offsetOf(op);
    // An operator that is not part of the whole text skips the search below and gets the general
    // message at the end.
    size_t next = at < 0 ? whole.size() : (size_t)at + 1;
    while (next < whole.size() && whole[next] == ' ')
        ++next;
    if (next < whole.size())
    {
        const char c = whole[next];
        if (c == '*' || c == '/' || c == '^')
            return failQuoting(whole.substr(next, 1), "\"", "\" has nothing on its left");
        // In "2*-3" the '-' splits first and leaves "2*" as its left side. That side's '*' has a
        // blank right, and the next character of the whole formula is the '-', so the message asks
        // for 2*(-3).
        if (c == '+' || c == '-')
            return failQuoting(whole.substr(next, 1), "\"",
                               "\" right after \"" + std::string(op) +
                                   "\": put the signed part in parentheses");
    }
    return failQuoting(op, "\"", "\" has nothing on its right");
}

int Anal::binaryOperator(std::string_view left, std::string_view right, std::string_view opText,
                         Evaluator& slot, dataAnal* node)
{
    const char op = opText[0];
    if (isBlank(left)) // a blank left of '+' or '-' was made "0" already
        return failQuoting(opText, "\"", "\" has nothing on its left");
    // The left side is compiled before the right one is even tested for blankness, so the leftmost
    // problem is the one reported.
    const int a = compileOperand(left, node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    if (op == '^' && has(a, S1))
        return failAt(left, "syntax error : cannot power with S1 valued number");

    if (isBlank(right))
        return nothingOnTheRight(opText);
    const int b = compileOperand(right, node->evaluator2, node->operand2);
    if (b == 0)
        return 0;

    // Valid keeps the result nonzero even when nothing else is known about the value; 0 would read
    // as a refusal.
    int flags = Valid;
    switch (op)
    {
        case '+':
        case '-':
            slot = op == '+' ? &plusFuncAnal : &minusFuncAnal;
            if (has(a, Integer) && has(b, Integer))
                flags |= Integer;
            flags |= (a | b) & (S1 | HighFreq);
            // Signs are proved from flags, not from values. Two sides that are at least 0 give a
            // sum that is too, and one positive side makes it positive. A difference proves
            // nothing, so "6/(3-1)" is refused although its divisor is 2.
            if (op == '+' && has(a, PositiveOrNull) && has(b, PositiveOrNull))
                flags |= PositiveOrNull | ((a | b) & Positive);
            break;
        case '*':
            // An S1 side accepts only an Integer partner: a factor of 2 passes, 0.5 is refused.
            // The blame goes to the other factor.
            if ((has(a, S1) && !has(b, Integer)) || (!has(a, Integer) && has(b, S1)))
                return failAt(has(a, S1) ? right : left,
                              "syntax error : cannot multiplicate S1 valued numbers with non integer number");
            slot = has(a, HighFreq) && has(b, HighFreq) ? &timesFuncHFAnal : &timesFuncAnal;
            // Integer and the sign flags need both factors, whereas S1 and HighFreq pass on from
            // either one.
            flags |= a & b & (Integer | PositiveOrNull | Positive);
            flags |= (a | b) & (S1 | HighFreq);
            break;
        case '/':
            if (has(a, S1))
                return failAt(left, "syntax error : cannot divide S1 valued numbers");
            // The divisor must be provably above zero: a literal 0 is only PositiveOrNull and is
            // refused.
            if (!has(b, Positive))
                return failAt(right, "syntax error : Sorry, can only divide by positive real numbers");
            slot = &divideFuncAnal;
            // A quotient keeps neither Integer nor a sign flag, so it cannot serve as a divisor:
            // "8/(4/2)" is refused.
            flags |= a & HighFreq;
            break;
        default: // '^'
            if (has(b, S1))
                return failAt(right, "syntax error : cannot power with S1 valued number");
            slot = &powFuncAnal;
            // Sign flags are dropped here too, so "1/2^2" is refused.
            flags |= (a | b) & HighFreq;
            break;
    }
    // Reads operand1 and operand2, so it has to follow both compileOperand calls that set them.
    node->InsertSmoothOperatorIfNeeded(parseNodes[(size_t)node->operand1], parseNodes[(size_t)node->operand2],
                                       parseNodes);
    return flags;
}

bool Anal::callParentheses(std::string_view text, size_t nameEnd, size_t& open, size_t& close)
{
    const size_t nameStart = firstNonBlank(text);
    const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
    open = nameEnd;
    // Spaces between the name and its parenthesis are accepted.
    while (open < text.size() && text[open] == ' ')
        ++open;
    if (open >= text.size() || text[open] != '(')
    {
        failAt(name, "open parenthesis missing");
        return false;
    }
    // The closing parenthesis must be the last non-blank character of the text; its pairing with
    // `open` is not checked here.
    close = text.find_last_not_of(' ');
    if (close == std::string_view::npos || close <= open || text[close] != ')')
    {
        failAt(text.substr(nameStart, close + 1 - nameStart), "close parenthesis missing");
        return false;
    }
    return true;
}

namespace
{
/** Position of the first ',' outside parentheses, or npos. */
size_t firstComma(std::string_view t)
{
    // Nested calls keep their commas: in "max(1,2),3" the comma found is the one at index 8, not
    // the one inside max.
    int level = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] == '(')
            ++level;
        else if (t[i] == ')')
            --level;
        else if (t[i] == ',' && level == 0)
            return i;
    }
    return std::string_view::npos;
}

/** The function's name as written, for messages. */
std::string_view nameIn(std::string_view text, size_t nameEnd)
{
    const size_t start = firstNonBlank(text);
    return text.substr(start, nameEnd - start);
}
} // namespace

int Anal::twoArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                              dataAnal* node)
{
    size_t open = 0, close = 0;
    if (!callParentheses(text, nameEnd, open, close))
        return 0;

    const std::string_view name = nameIn(text, nameEnd);
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    const size_t comma = firstComma(inside);
    if (comma == std::string_view::npos)
        return failQuoting(name, "\"", "\" needs two arguments, separated by a comma");
    const std::string_view first = inside.substr(0, comma), second = inside.substr(comma + 1);
    if (isBlank(first) || isBlank(second))
        return failQuoting(name, "\"",
                           std::string("\" needs two arguments: the ") +
                               (isBlank(first) ? "first" : "second") + " one is empty");
    // Has to be caught before compiling: for "min(1,2,3)" the second part is "2,3", which number()
    // would report as a decimal comma.
    if (const size_t more = firstComma(second); more != std::string_view::npos)
        return failQuoting(second.substr(more, 1), "\"",
                           "\" starts a third argument: " + std::string(name) + " takes two");

    const int a = compileOperand(first, node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    if (has(a, S1))
        return failAt(first, "binary function doesn't accept S1 valued number");
    const int b = compileOperand(second, node->evaluator2, node->operand2);
    if (b == 0)
        return 0;
    if (has(b, S1))
        return failAt(second, "binary function doesn't accept S1 valued number");

    // Index 0 is min and 1 is max, in the order analyseText tries them.
    slot = binairePointeurAnalList[index];
    node->InsertSmoothOperatorIfNeeded(parseNodes[(size_t)node->operand1], parseNodes[(size_t)node->operand2],
                                       parseNodes);
    // Sign flags are not derived for min and max, so "1/max(1,2)" is refused.
    return Valid | (a & b & Integer) | ((a | b) & HighFreq);
}

int Anal::oneArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                              dataAnal* node)
{
    size_t open = 0, close = 0;
    if (!callParentheses(text, nameEnd, open, close))
        return 0;
    const std::string_view argument = text.substr(open + 1, close - open - 1);
    if (isBlank(argument))
        return failQuoting(nameIn(text, nameEnd), "\"", "\" needs an argument between its parentheses");
    const int a = compileOperand(argument, node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    const bool acceptsS1 = index == 0 || index == 3 || index == 4; // dec, cos, sin
    if (!acceptsS1 && has(a, S1))
        return failAt(argument, "syntax error : " + std::string(unaireFuncList[index]) +
                                    "(.) doesn't accept S1 valued number");

    slot = unairePointeurAnalList[index];
    // The function adds no smoothing node of its own; it takes over its argument's policy, leaving
    // the decision to whichever node uses the result.
    node->smoothPolicy = parseNodes[(size_t)node->operand1]->smoothPolicy;
    return Valid | unaireFuncFlagList[index] | (a & HighFreq);
}

int Anal::indexedFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    if (nameEnd >= text.size() || text[nameEnd] < '1' || text[nameEnd] > '9')
        return failAt(nameIn(text, nameEnd), "syntax error : 1...9 digit expected");
    const int digit = text[nameEnd] - '0';
    // Digits count from 1 in the text and from 0 in the node: WAVE3 stores 2.
    node->symbolIndex = digit - 1;

    size_t open = 0, close = 0;
    // Only one digit belongs to the name, so in "G12(x)" the '2' stands where the parenthesis
    // should be and the call is refused.
    if (!callParentheses(text, nameEnd + 1, open, close))
        return 0;
    const std::string_view argument = text.substr(open + 1, close - open - 1);
    if (isBlank(argument))
        return failQuoting(nameIn(text, nameEnd + 1), "\"", "\" needs an argument between its parentheses");
    const int a = compileOperand(argument, node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    // Index 1 is G; WAVE, index 0, accepts an S1 argument.
    if (index == 1 && has(a, S1))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "G%d() doesn't accept S1 valued number", digit);
        return failAt(argument, message);
    }

    slot = unaireIndexedPointeurAnalList[index];
    node->smoothPolicy = parseNodes[(size_t)node->operand1]->smoothPolicy;
    return Valid | (a & HighFreq);
}

int Anal::indexedSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    if (nameEnd >= text.size() || text[nameEnd] < '1' || text[nameEnd] > '9')
        return failAt(nameIn(text, nameEnd), "syntax error : 1...9 digit expected");
    // Only spaces may follow the digit, so a second digit is refused rather than ignored.
    if (!isBlank(text.substr(nameEnd + 1)))
        return failQuoting(text, "syntax error : \"", "\" not recognized");

    node->symbolIndex = text[nameEnd] - '1';
    slot = zeroaireIndexedPointeurAnalList[index];
    // The last of the five symbols has no entry in the allocator table, so its node keeps the
    // allocator it was created with.
    if (index < 4)
        node->allocator = zeroaireIndexedBufferAllocator[index];
    node->smoothPolicy = zeroaireIndexedSmoothPolicyList[index];
    // These flags come from a function given the engine and the slot index, where plain symbols
    // read theirs from a constant table.
    return Valid | zeroaireIndexedListTypeResultedFunc[index](processor, node->symbolIndex);
}

int Anal::plainSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    // A symbol must fill its text up to trailing spaces; anything else after the name refuses the
    // whole text.
    if (!isBlank(text.substr(nameEnd)))
        return failQuoting(text, "syntax error : \"", "\" not recognized");
    slot = zeroairePointeurAnalList[index];
    if (zeroaireBufferAllocator[index] != nullptr)
        node->allocator = zeroaireBufferAllocator[index];
    node->smoothPolicy = zeroaireFuncSmoothPolicyList[index];
    return Valid | zeroaireFuncFlagList[index];
}

int Anal::number(std::string_view text, Evaluator& slot, dataAnal* node)
{
    // strtod needs a terminated string, and a view into the formula would let it read on into the
    // text that follows the part.
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    const size_t numberEnd = end != nullptr ? (size_t)(end - copy.c_str()) : 0;

    // A comma right after a number is a decimal comma ("2,5"), which would otherwise read as
    // the number before it; anywhere else a comma only separates the two arguments of min and
    // max, which took theirs before their arguments got here.
    if (numberEnd > 0 && numberEnd < text.size() && text[numberEnd] == ',')
    {
        // Gathers the digits after the comma for the message: "2,5" has numberEnd 1 and partEnd 3,
        // so ",5" is quoted.
        size_t partEnd = numberEnd + 1;
        while (partEnd < text.size() && text[partEnd] >= '0' && text[partEnd] <= '9')
            ++partEnd;
        if (partEnd > numberEnd + 1)
            return failQuoting(text.substr(numberEnd, partEnd - numberEnd), "\"",
                               "\" is not understood: decimals take a point");
        return failQuoting(text.substr(numberEnd, 1), "\"",
                           "\" is not understood here: only min and max take two arguments");
    }

    // strtod returns 0 both for a real zero and for a text it cannot read. Only spaces, points and
    // zeros pass as zero: "0.00" is accepted, "abc" and "0e5" are refused.
    if (v == 0.0)
    {
        if (copy.find_first_not_of(" .0") != std::string::npos)
            return failQuoting(text, "syntax error : \"", "\" not recognized");
    }
    else if (!std::isfinite(v))
    {
        // "nan", "inf" or an exponent beyond double range: not a number anyone can play.
        return failQuoting(text, "syntax error : \"", "\" not recognized");
    }

    node->constant = v;
    node->allocator = &floatAllocate;
    node->smoothPolicy = Steady;
    slot = &floatFuncAnal;

    int flags = Valid;
    // The range is tested first because converting a double outside int's range is undefined. 2.0
    // counts as Integer, 2.5 does not.
    if (v >= -2147483648.0 && v <= 2147483647.0 && v == (double)(int)v)
        flags |= Integer;
    if (v >= 0.0)
        flags |= PositiveOrNull;
    // Zero has PositiveOrNull but not Positive, the flag a divisor needs.
    if (v > 0.0)
        flags |= Positive;
    return flags;
}
