// The formula compiler: one formula text becomes a flat array of dataAnal nodes (root last)
// with static type flags, or a message saying why the text is refused.
#pragma once

#include "common/SoundTypes.h" // TypeFlags
#include "formula/dataAnal.h"
#include "formula/VocabularyNames.h"

#include <string>
#include <string_view>
#include <vector>

class Anal
{
public:
    /** Compiles `text`. Success is typeFlags != 0; the nodes get buffers at the next
        allocation pass. Message thread, engine lock held. */
    Anal(const char* text, ZimlaEngine* processor);
    ~Anal();

    Anal(const Anal&) = delete;
    Anal& operator=(const Anal&) = delete;

    /** Compiles `text` into `node`, stores the node's evaluator into `evaluatorSlot` and
        returns its TypeFlags, or 0 after writing errorText. */
    int analyse(const char* text, Evaluator& evaluatorSlot, dataAnal* node);

    Evaluator rootEvaluator = nullptr;
    static constexpr int errorTextSize = 1000;
    char errorText[errorTextSize] = {};
    dataAnal* nodes = nullptr;
    std::vector<dataAnal*> parseNodes;
    int nodeCount = 0;
    int typeFlags = 0;
    ZimlaEngine* processor = nullptr;

    /** The part of the compiled text a refusal blames, as byte offsets [errorStart, errorEnd),
        or -1 when it blames no part (a text nested too deeply, say). */
    int errorStart = -1, errorEnd = -1;
    /** Whether errorText quotes the blamed part, and the message quoting `part` in its place:
        the caller shows the part as the user typed it where the compiled text is an expansion.
        A message that quotes nothing comes back unchanged. */
    bool errorQuotesPart() const { return quotesPart; }
    std::string errorTextQuoting(std::string_view part) const;

    /** The root node (the last one), or null after a failure. */
    dataAnal* root() const { return nodes != nullptr && nodeCount > 0 ? &nodes[nodeCount - 1] : nullptr; }

    /** Evaluates the whole formula for one voice and range. */
    void evaluate(int voice, int first, int end)
    {
        rootEvaluator(processor, nodeCount - 1, nodes, voice, first, end);
    }

    // Vocabulary tables, indexed by the names of formula/VocabularyNames.h; their contents and
    // evaluators are in Vocabulary.cpp.
    static const Evaluator binairePointeurAnalList[binaryFunctionCount];
    static const char* const unaireFuncList[unaryFunctionCount];
    static const Evaluator unairePointeurAnalList[unaryFunctionCount];
    static const int unaireFuncFlagList[unaryFunctionCount];
    static const char* const zeroaireFuncList[plainSymbolCount];
    static const Evaluator zeroairePointeurAnalList[plainSymbolCount];
    static const Allocator zeroaireBufferAllocator[plainSymbolCount];
    static const int zeroaireFuncFlagList[plainSymbolCount];
    static const int zeroaireFuncSmoothPolicyList[plainSymbolCount];
    static const char* const zeroaireIndexedFuncList[indexedSymbolCount];
    static const Evaluator zeroaireIndexedPointeurAnalList[indexedSymbolCount];
    static const Allocator zeroaireIndexedBufferAllocator[randomSymbol]; // rdm has no buffer of its own
    static int (*const zeroaireIndexedListTypeResultedFunc[indexedSymbolCount])(ZimlaEngine*, int);
    static const int zeroaireIndexedSmoothPolicyList[indexedSymbolCount];
    static const Evaluator unaireIndexedPointeurAnalList[indexedFunctionCount];

private:
    int analyseText(std::string_view text, Evaluator& slot, dataAnal* node);
    int binaryOperator(std::string_view left, std::string_view right, std::string_view op, Evaluator& slot,
                       dataAnal* node);
    /** An operator with a blank right side: says what the user most likely wrote. */
    int nothingOnTheRight(std::string_view op);
    int twoArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                            dataAnal* node);
    int oneArgumentFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot,
                            dataAnal* node);
    int indexedFunction(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node);
    int indexedSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node);
    int plainSymbol(std::string_view text, size_t nameEnd, int index, Evaluator& slot, dataAnal* node);
    int number(std::string_view text, Evaluator& slot, dataAnal* node);

    /** Compiles `text` into a new operand node, registered in parseNodes after its own
        operands. Returns the flags and the node's index through `index`. */
    int compileOperand(std::string_view text, Evaluator& slot, int& index);

    /** Finds "(" after the name and the final ")" of a call; returns false with the message. */
    bool callParentheses(std::string_view text, size_t nameEnd, size_t& open, size_t& close);

    /** Refusals: `message` blames `part` without quoting it; the other quotes it between
        `before` and `after`. Both return 0. */
    int failAt(std::string_view part, const std::string& message);
    int failQuoting(std::string_view part, const std::string& before, const std::string& after);
    /** Byte offset of a part of the text being compiled, or -1 for a text from elsewhere (the
        "0" that stands for a missing left side of a sign). */
    int offsetOf(std::string_view part) const;

    std::string_view whole;
    bool quotesPart = false;
    std::string quoteBefore, quoteAfter;

    /** Nesting depth of the analyse calls in progress; bounded so that no text can exhaust
        the stack of the compiler or, later, of the recursive evaluators. */
    int depth = 0;

public:
    static constexpr int maxNestingDepth = 500;
};
