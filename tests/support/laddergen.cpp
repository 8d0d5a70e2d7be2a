/*
 * Draws random ladder logic as statement texts and codes each text into a Statement. A RungWriter
 * appends to one list of texts, a family decides the shape of each rung, and NOPs are worked in
 * afterwards, when the rung's outputs show where its logic ends. The draws for a block come from
 * the caller's engine, so an added or reordered draw changes what follows for a given seed.
 * Nesting is bounded by a depth that the bracket writers pass down.
 */
#include "laddergen.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "stlblock.h"

namespace testing_support {

namespace {

class RungWriter {
public:
    explicit RungWriter(std::mt19937& random) : random_(random) {}

    // Both ends are included, so pick(0, 3) has four outcomes.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    std::string variable() { return "E 1." + std::to_string(pick(0, 7)); }
    std::string compare() { return chance(50) ? ">" : "!="; }
    void add(const std::string& text) { texts.push_back(text); }
    void series(int n) {
        for (int i = 0; i < n; ++i) add((chance(70) ? "U " : "UN ") + variable());
    }
    void output() {
        static const char* kinds[] = {"= ", "S ", "R ", "=N "};
        add(kinds[pick(0, 3)] + std::string("A 1.") + std::to_string(pick(0, 7)));
    }
    // The contents of a bracket: a first element, then up to two more
    // operations, a nested bracket among them while the depth allows.
    void bracket(int depth) {
        const int first = pick(0, 3);
        if (first == 0)
            add("L " + variable());
        else if (first == 1)
            add((chance(50) ? "U " : "UN ") + variable());
        else if (first == 2)
            add((chance(50) ? "O " : "ON ") + variable());
        else
            add(compare());
        const int more = pick(0, 2);
        for (int i = 0; i < more; ++i) {
            // Choices 2 and 3 open another bracket and exist only below depth 3. writeRung starts
            // with depth 1 for the bracket it has opened itself, so at most three brackets stand
            // inside each other.
            const int op = pick(0, depth < 3 ? 3 : 1);
            if (op == 0)
                series(1);
            else if (op == 1)
                add((chance(50) ? "O " : "ON ") + variable());
            else {
                add(op == 2 ? "U(" : "O(");
                bracket(depth + 1);
                add(")");
            }
        }
    }

    // One operation behind the start of a term: a contact in series or in
    // parallel, an OR of AND terms, or a bracket.
    void anyOperation(int depth) {
        // The doubled cases weight the draw: with brackets allowed, a single O or ON contact and a
        // bracket come up two times in seven each, the other cases once. At depth 3 cases 5 and 6
        // are out of range, which ends the recursion.
        switch (pick(0, depth < 3 ? 6 : 4)) {
            case 0: series(1); break;
            case 1:
            case 2: add((chance(60) ? "O " : "ON ") + variable()); break;
            case 3: add("O"); series(pick(1, 2)); break;
            case 4: add("O"); series(1); add("O"); series(1); break;
            case 5:
            case 6:
                add(chance(50) ? "U(" : "O(");
                anyTerm(depth + 1);
                add(")");
                break;
        }
    }
    void anyTerm(int depth) {
        const int first = pick(0, 3);
        if (first == 0)
            add((chance(70) ? "L " : "LN ") + variable());
        else if (first == 1)
            add((chance(50) ? "U " : "O ") + variable());
        else if (first == 2)
            add(compare());
        else if (depth < 3) {
            add(depth == 0 ? "L(" : chance(50) ? "U(" : "O(");
            anyTerm(depth + 1);
            add(")");
        } else {
            // At the deepest level a plain contact takes the place of the bracket, so the term
            // still has an opening statement.
            add("U " + variable());
        }
        for (int i = pick(0, 3); i > 0; --i) anyOperation(depth);
    }

    // NOPs in the logic of the rung whose statements begin at `first`:
    // one behind an O alone now and then, up to two anywhere in front of
    // the outputs.
    void nops(size_t first) {
        auto output = [](const std::string& t) {
            return t.rfind("= ", 0) == 0 || t.rfind("=N ", 0) == 0 || t.rfind("S ", 0) == 0 || t.rfind("R ", 0) == 0;
        };
        auto nop = [&] { return std::string(chance(50) ? "NOP 0" : "NOP 1"); };
        size_t end = first;
        while (end < texts.size() && !output(texts[end])) ++end;
        // After an insertion end moves on with the first output, and i steps over the new NOP: O,
        // ON E 1.1 becomes O, NOP 0, ON E 1.1, and the loop goes on at the ON. Indexes are used
        // because an insertion can move the texts in memory.
        for (size_t i = first; i < end; ++i)
            if (texts[i] == "O" && chance(40)) {
                texts.insert(texts.begin() + static_cast<long>(i + 1), nop());
                ++end;
                ++i;
            }
        // Position first puts the NOP in front of the rung's opening statement, position end
        // directly in front of the first output. As end grows with each insertion, the second NOP
        // has the full range too.
        for (int n = chance(50) ? pick(1, 2) : 0; n > 0; --n) {
            const auto at = static_cast<long>(pick(static_cast<int>(first), static_cast<int>(end)));
            texts.insert(texts.begin() + at, nop());
            ++end;
        }
    }

    std::vector<std::string> texts;

private:
    std::mt19937& random_;
};

void writeRung(RungWriter& w, RungFamily family) {
    switch (family) {
        case RungFamily::Series:
            w.add((w.chance(70) ? "L " : "LN ") + w.variable());
            w.series(w.pick(0, 6));
            w.output();
            break;
        case RungFamily::Parallel:
            w.add("L " + w.variable());
            w.series(w.pick(0, 3));
            for (int i = w.pick(1, 2); i > 0; --i) {
                w.add((w.chance(60) ? "O " : "ON ") + w.variable());
                if (w.chance(30)) w.series(1);
            }
            w.series(w.pick(0, 2));
            w.output();
            break;
        case RungFamily::OrAfterOr:
            w.add("L " + w.variable());
            for (int i = w.pick(2, 3); i > 0; --i) w.add((w.chance(70) ? "O " : "ON ") + w.variable());
            w.output();
            break;
        case RungFamily::OrGroups:
            w.add("L " + w.variable());
            w.series(w.pick(0, 2));
            // A lone O starts a new AND term: L E 1.0, O, U E 1.1, U E 1.2 stands for E 1.0 or (E
            // 1.1 and E 1.2).
            for (int i = w.pick(1, 2); i > 0; --i) {
                w.add("O");
                w.series(w.pick(1, 3));
            }
            w.output();
            break;
        case RungFamily::AndBracket:
        case RungFamily::OrBracket:
            w.add("L " + w.variable());
            w.series(w.pick(0, 1));
            w.add(family == RungFamily::AndBracket ? "U(" : "O(");
            w.bracket(1);
            w.add(")");
            if (w.chance(40)) w.series(1);
            w.output();
            break;
        case RungFamily::CompareStart:
            if (w.chance(50)) {
                w.add(w.compare());
                w.series(w.pick(0, 2));
                if (w.chance(30)) w.add("O " + w.variable());
            } else {
                w.add("L " + w.variable());
                w.add(w.chance(50) ? "U(" : "O(");
                w.add(w.compare());
                w.add((w.chance(50) ? "O " : "U ") + w.variable());
                w.add(")");
            }
            w.output();
            break;
        case RungFamily::StackedOutputs:
            w.add("L " + w.variable());
            w.series(w.pick(0, 2));
            if (w.chance(50)) w.add("O " + w.variable());
            for (int i = w.pick(2, 3); i > 0; --i) w.output();
            break;
        case RungFamily::Mixed:
            // The second chance is drawn only when the first fails, so about half the rungs open
            // with a load, a quarter with a compare and a quarter with an L( bracket.
            if (w.chance(50))
                w.add((w.chance(70) ? "L " : "LN ") + w.variable());
            else if (w.chance(50))
                w.add(w.compare());
            else {
                w.add("L(");
                w.anyTerm(1);
                w.add(")");
            }
            for (int i = w.pick(1, 4); i > 0; --i) w.anyOperation(0);
            for (int i = w.pick(1, 2); i > 0; --i) w.output();
            break;
        // generateLadderBlock picks up to Count - 1, so this case only completes the switch.
        case RungFamily::Count:
            break;
    }
}

}  // namespace

const char* rungFamilyName(RungFamily family) {
    // The order must follow RungFamily, whose value is the index; Count has no name here and would
    // read past the end.
    static const char* names[] = {"series", "parallel", "O after O", "O-alone groups", "U( brackets",
                                  "O( brackets", "compare starts", "stacked outputs", "mixed"};
    return names[static_cast<int>(family)];
}

Statement ladderStatement(const std::string& text) {
    if (text == ">") return Statement{0xA000, 0};
    if (text == "!=") return Statement{0xA800, 0};
    if (text == "<") return Statement{0xB000, 0};
    if (text == "NOP 0") return Statement{0x0000, 0x0000};
    if (text == "NOP 1") return Statement{0xFFFF, 0xFFFF};
    if (text.rfind("LN ", 0) == 0) {
        Statement s = stl("L " + text.substr(3));
        // The load is coded without its negation first, so LN E 1.2 is the code of L E 1.2 with
        // bit 0 set.
        s.code |= 1;
        return s;
    }
    return stl(text);
}

GeneratedBlock generateLadderBlock(std::mt19937& random, int maxRungs, bool nops) {
    RungWriter w(random);
    GeneratedBlock block;
    const int rungs = w.pick(1, maxRungs);
    for (int r = 0; r < rungs; ++r) {
        // A segment row stands only between rungs, not in front of the first. It is added before
        // the index first is taken, so a NOP cannot land in front of it.
        if (r > 0 && w.chance(30)) w.add("*** " + std::to_string(r));
        const auto family = static_cast<RungFamily>(w.pick(0, static_cast<int>(RungFamily::Count) - 1));
        block.families.push_back(family);
        const size_t first = w.texts.size();
        writeRung(w, family);
        if (nops) w.nops(first);
    }
    w.add("BE");
    block.texts = w.texts;
    // The two lists stay parallel: texts[i] is what statements[i] was coded from.
    for (const std::string& t : block.texts) block.statements.push_back(ladderStatement(t));
    return block;
}

int appendRandomCall(std::mt19937& random, std::vector<Statement>& body, std::string& texts) {
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    if (pick(0, 1) != 0) return -1;
    const int at = static_cast<int>(body.size());
    body.push_back(stl("CAL FB 10"));
    texts += " + CAL FB 10";
    // Of the six values drawn, -2 to 0 add nothing, so about half the calls stand without extra
    // words, and one, two or three words come up one time in six each.
    for (int n = pick(-2, 3); n > 0; --n) {
        const Statement word{static_cast<uint16_t>(pick(0, 0xFFFF)), static_cast<uint16_t>(pick(0, 255))};
        body.push_back(word);
        char text[16];
        // The text takes 12 characters and its terminator, which the 16 bytes hold.
        std::snprintf(text, sizeof text, " + %04X:%04X", word.code, word.operand);
        texts += text;
    }
    return at;
}

std::string joinTexts(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

uint32_t randomTestSeed(uint32_t fixed) {
    const std::string given = std::getenv("ZLKVG_SEED") != nullptr ? std::getenv("ZLKVG_SEED") : "";
    if (given.empty()) return fixed;
    if (given == "random") return std::random_device{}();
    // A text that does not begin with a number reads as 0, so seed 0 is then tried.
    return static_cast<uint32_t>(std::strtoul(given.c_str(), nullptr, 10));
}

}  // namespace testing_support
