// The warm-up counter of a pass that mixes its output with its own previous output.
//
// After its targets are (re)allocated, or after the pass restarts, the history it would
// read is stale or uninitialised; for two runs the pass ignores it (the shader's `warm`
// uniform is 0), after that it uses it (`warm` = 1).
#pragma once

namespace fields {

class WarmUpCounter {
public:
    void Restart() { count_ = 2; }
    // True once the history may be used.
    bool Done() const { return count_ < 1; }
    // The value of the shader's `warm` uniform for the coming run.
    float Uniform() const { return Done() ? 1.0f : 0.0f; }
    // Called after each run.
    void Advance() {
        if (count_ > 0) --count_;
    }
    int Count() const { return count_; }

private:
    int count_ = 2;
};

}  // namespace fields
