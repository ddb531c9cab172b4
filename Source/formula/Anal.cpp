// The formula parser. There is no tokenizer: a text is split at its lowest-priority operator
// outside parentheses, searching from the right (so every operator, ^ included, groups to
// the left), and both sides are compiled recursively. A text without such an operator is a
// parenthesised text, a function call, a symbol or a number.
#include "formula/Anal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool isBlank(std::string_view t)
{
    return t.find_first_not_of(' ') == std::string_view::npos;
}

size_t firstNonBlank(std::string_view t)
{
    const size_t i = t.find_first_not_of(' ');
    return i == std::string_view::npos ? t.size() : i;
}

bool startsWith(std::string_view t, std::string_view prefix)
{
    return t.substr(0, prefix.size()) == prefix;
}

/** Rightmost position of one of `ops` outside parentheses, or npos. */
size_t rightmostOperator(std::string_view t, const char* ops)
{
    int depth = 0;
    for (size_t i = t.size(); i-- > 0;)
    {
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

struct RaiseDepth
{
    explicit RaiseDepth(int& d) : depth(d) { ++depth; }
    ~RaiseDepth() { --depth; }
    int& depth;
};
} // namespace

Anal::Anal(const char* text, ZimlaAudioProcessor* p) : processor(p)
{
    auto* root = new dataAnal();
    typeFlags = analyse(text != nullptr ? text : "", rootEvaluator, root);
    if (typeFlags == 0)
    {
        delete root;
        return;
    }

    parseNodes.push_back(root);
    if (root->smoothPolicy == Stepped)
    {
        auto* s = new dataAnal();
        s->operand1 = (int)parseNodes.size() - 1;
        s->evaluator1 = rootEvaluator;
        parseNodes.push_back(s);
        rootEvaluator = &smooth_operator;
    }

    nodeCount = (int)parseNodes.size();
    nodes = new dataAnal[(size_t)nodeCount];
    for (int i = 0; i < nodeCount; ++i)
    {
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
    parseNodes.clear();
}

Anal::~Anal()
{
    for (auto* n : parseNodes)
        delete n;
    delete[] nodes; // each node frees its own buffers
}

int Anal::analyse(const char* text, Evaluator& evaluatorSlot, dataAnal* node)
{
    return analyseText(text != nullptr ? std::string_view(text) : std::string_view(), evaluatorSlot, node);
}

int Anal::fail(const char* format, std::string_view argument, int number)
{
    // The argument is printed with an explicit length, and snprintf never writes past the
    // buffer, so a quoted text of any length is cut to fit.
    if (std::strstr(format, "%d") != nullptr)
        std::snprintf(errorText, sizeof(errorText), format, (int)argument.size(), argument.data(), number);
    else if (std::strstr(format, "%.*s") != nullptr)
        std::snprintf(errorText, sizeof(errorText), format, (int)argument.size(), argument.data());
    else
        std::snprintf(errorText, sizeof(errorText), "%s", format);
    return 0;
}

int Anal::compileOperand(std::string_view text, Evaluator& slot, int& index)
{
    auto* operand = new dataAnal();
    const int flags = analyseText(text, slot, operand);
    if (flags == 0)
    {
        delete operand;
        return 0;
    }
    parseNodes.push_back(operand);
    index = (int)parseNodes.size() - 1;
    return flags;
}

int Anal::analyseText(std::string_view text, Evaluator& slot, dataAnal* node)
{
    RaiseDepth guard(depth);
    if (depth > maxNestingDepth)
        return fail("syntax error : formula nested too deeply");

    // 1. Sum and difference; an empty left side means a leading sign.
    size_t at = rightmostOperator(text, "+-");
    if (at != std::string_view::npos)
    {
        std::string_view left = text.substr(0, at);
        if (isBlank(left))
            left = "0";
        return binaryOperator(left, text.substr(at + 1), text[at], slot, node);
    }

    // 2. Product and quotient.
    at = rightmostOperator(text, "*/");
    if (at != std::string_view::npos)
        return binaryOperator(text.substr(0, at), text.substr(at + 1), text[at], slot, node);

    // 3. Power.
    at = rightmostOperator(text, "^");
    if (at != std::string_view::npos)
        return binaryOperator(text.substr(0, at), text.substr(at + 1), '^', slot, node);

    // 4. Parentheses create no node.
    const size_t start = firstNonBlank(text);
    const size_t last = text.find_last_not_of(' ');
    if (start < text.size() && text[start] == '(' && last != std::string_view::npos && last > start &&
        text[last] == ')')
        return analyseText(text.substr(start + 1, last - start - 1), slot, node);

    // 5. Nothing to compile.
    if (start >= text.size())
        return fail("Please enter a formula");

    // 6. Names, by prefix, in a fixed order: the first match decides.
    const std::string_view t = text.substr(start);
    for (int i = 0; i < 2; ++i)
        if (startsWith(t, i == 0 ? "min" : "max"))
            return twoArgumentFunction(text, start + 3, i, slot, node);
    for (int i = 0; i < 6; ++i)
        if (startsWith(t, unaireFuncList[i]))
            return oneArgumentFunction(text, start + std::strlen(unaireFuncList[i]), i, slot, node);
    for (int i = 0; i < 11; ++i)
        if (startsWith(t, zeroaireFuncList[i]))
            return plainSymbol(text, start + std::strlen(zeroaireFuncList[i]), i, slot, node);
    if (startsWith(t, "WAVE"))
        return indexedFunction(text, start + 4, 0, slot, node);
    if (startsWith(t, "G"))
        return indexedFunction(text, start + 1, 1, slot, node);
    for (int i = 0; i < 5; ++i)
        if (startsWith(t, zeroaireIndexedFuncList[i]))
            return indexedSymbol(text, start + std::strlen(zeroaireIndexedFuncList[i]), i, slot, node);

    return number(text, slot, node);
}

int Anal::binaryOperator(std::string_view left, std::string_view right, char op, Evaluator& slot,
                         dataAnal* node)
{
    const int a = compileOperand(left, node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    if (op == '^' && has(a, S1))
        return fail("syntax error : cannot power with S1 valued number");

    const int b = compileOperand(right, node->evaluator2, node->operand2);
    if (b == 0)
        return 0;

    int flags = Valid;
    switch (op)
    {
        case '+':
        case '-':
            slot = op == '+' ? &plusFuncAnal : &minusFuncAnal;
            if (has(a, Integer) && has(b, Integer))
                flags |= Integer;
            flags |= (a | b) & (S1 | HighFreq);
            if (op == '+' && has(a, PositiveOrNull) && has(b, PositiveOrNull))
                flags |= PositiveOrNull | ((a | b) & Positive);
            break;
        case '*':
            if ((has(a, S1) && !has(b, Integer)) || (!has(a, Integer) && has(b, S1)))
                return fail("syntax error : cannot multiplicate S1 valued numbers with non integer number");
            slot = has(a, HighFreq) && has(b, HighFreq) ? &timesFuncHFAnal : &timesFuncAnal;
            flags |= a & b & (Integer | PositiveOrNull | Positive);
            flags |= (a | b) & (S1 | HighFreq);
            break;
        case '/':
            if (has(a, S1))
                return fail("syntax error : cannot divide S1 valued numbers");
            if (!has(b, Positive))
                return fail("syntax error : Sorry, can only divide by positive real numbers");
            slot = &divideFuncAnal;
            flags |= a & HighFreq;
            break;
        default: // '^'
            if (has(b, S1))
                return fail("syntax error : cannot power with S1 valued number");
            slot = &powFuncAnal;
            flags |= (a | b) & HighFreq;
            break;
    }
    node->InsertSmoothOperatorIfNeeded(parseNodes[(size_t)node->operand1], parseNodes[(size_t)node->operand2],
                                       parseNodes);
    return flags;
}

bool Anal::callParentheses(std::string_view text, size_t nameEnd, size_t& open, size_t& close)
{
    open = nameEnd;
    while (open < text.size() && text[open] == ' ')
        ++open;
    if (open >= text.size() || text[open] != '(')
    {
        fail("open parenthesis missing");
        return false;
    }
    close = text.find_last_not_of(' ');
    if (close == std::string_view::npos || close <= open || text[close] != ')')
    {
        fail("close parenthesis missing");
        return false;
    }
    return true;
}

int Anal::twoArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                              dataAnal* node)
{
    size_t open = 0, close = 0;
    if (!callParentheses(text, nameEnd, open, close))
        return 0;

    const std::string_view inside = text.substr(open + 1, close - open - 1);
    size_t comma = std::string_view::npos;
    int level = 0;
    for (size_t i = 0; i < inside.size() && comma == std::string_view::npos; ++i)
    {
        if (inside[i] == '(')
            ++level;
        else if (inside[i] == ')')
            --level;
        else if (inside[i] == ',' && level == 0)
            comma = i;
    }
    if (comma == std::string_view::npos)
        return fail("coma parenthesis missing");

    const int a = compileOperand(inside.substr(0, comma), node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    if (has(a, S1))
        return fail("binary function doesn't accept S1 valued number");
    const int b = compileOperand(inside.substr(comma + 1), node->evaluator2, node->operand2);
    if (b == 0)
        return 0;
    if (has(b, S1))
        return fail("binary function doesn't accept S1 valued number");

    slot = binairePointeurAnalList[index];
    node->InsertSmoothOperatorIfNeeded(parseNodes[(size_t)node->operand1], parseNodes[(size_t)node->operand2],
                                       parseNodes);
    return Valid | (a & b & Integer) | ((a | b) & HighFreq);
}

int Anal::oneArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                              dataAnal* node)
{
    size_t open = 0, close = 0;
    if (!callParentheses(text, nameEnd, open, close))
        return 0;
    const int a = compileOperand(text.substr(open + 1, close - open - 1), node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    const bool acceptsS1 = index == 0 || index == 3 || index == 4; // dec, cos, sin
    if (!acceptsS1 && has(a, S1))
        return fail("syntax error : %.*s(.) doesn't accept S1 valued number", unaireFuncList[index]);

    slot = unairePointeurAnalList[index];
    node->smoothPolicy = parseNodes[(size_t)node->operand1]->smoothPolicy;
    return Valid | unaireFuncFlagList[index] | (a & HighFreq);
}

int Anal::indexedFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    if (nameEnd >= text.size() || text[nameEnd] < '1' || text[nameEnd] > '9')
        return fail("syntax error : 1...9 digit expected");
    const int digit = text[nameEnd] - '0';
    node->symbolIndex = digit - 1;

    size_t open = 0, close = 0;
    if (!callParentheses(text, nameEnd + 1, open, close))
        return 0;
    const int a = compileOperand(text.substr(open + 1, close - open - 1), node->evaluator1, node->operand1);
    if (a == 0)
        return 0;
    if (index == 1 && has(a, S1))
        return fail("%.*s%d() doesn't accept S1 valued number", "G", digit);

    slot = unaireIndexedPointeurAnalList[index];
    node->smoothPolicy = parseNodes[(size_t)node->operand1]->smoothPolicy;
    return Valid | (a & HighFreq);
}

int Anal::indexedSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    if (nameEnd >= text.size() || text[nameEnd] < '1' || text[nameEnd] > '9')
        return fail("syntax error : 1...9 digit expected");
    if (!isBlank(text.substr(nameEnd + 1)))
        return fail("syntax error : \"%.*s\" not recognized", text);

    node->symbolIndex = text[nameEnd] - '1';
    slot = zeroaireIndexedPointeurAnalList[index];
    if (index < 4)
        node->allocator = zeroaireIndexedBufferAllocator[index];
    node->smoothPolicy = zeroaireIndexedSmoothPolicyList[index];
    return Valid | zeroaireIndexedListTypeResultedFunc[index](processor, node->symbolIndex);
}

int Anal::plainSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node)
{
    if (!isBlank(text.substr(nameEnd)))
        return fail("syntax error : \"%.*s\" not recognized", text);
    slot = zeroairePointeurAnalList[index];
    if (zeroaireBufferAllocator[index] != nullptr)
        node->allocator = zeroaireBufferAllocator[index];
    node->smoothPolicy = zeroaireFuncSmoothPolicyList[index];
    return Valid | zeroaireFuncFlagList[index];
}

int Anal::number(std::string_view text, Evaluator& slot, dataAnal* node)
{
    const std::string copy(text);
    const double v = std::atof(copy.c_str());
    if (v == 0.0)
    {
        if (copy.find_first_not_of(" .0") != std::string::npos)
            return fail("syntax error : \"%.*s\" not recognized", text);
    }
    else if (!std::isfinite(v))
    {
        // "nan", "inf" or an exponent beyond double range: not a number anyone can play.
        return fail("syntax error : \"%.*s\" not recognized", text);
    }

    node->constant = v;
    node->allocator = &floatAllocate;
    node->smoothPolicy = Steady;
    slot = &floatFuncAnal;

    int flags = Valid;
    if (v >= -2147483648.0 && v <= 2147483647.0 && v == (double)(int)v)
        flags |= Integer;
    if (v >= 0.0)
        flags |= PositiveOrNull;
    if (v > 0.0)
        flags |= Positive;
    return flags;
}
