#pragma once
// What a long job (reading a card, taking the voices out of an image) tells
// whoever started it, and how it learns that the user wants it to stop. The
// window shows a bar and turns Esc into a cancel; the terminal prints
// percent and time left and turns Ctrl+C into one. Every call comes from the
// thread the job runs on.
#include <cstdint>

namespace loader {

class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void setProgressMax(uint64_t /*max*/) {}
    virtual void setProgress(uint64_t /*position*/) {}
    virtual bool cancelRequested() { return false; }
};

}  // namespace loader
