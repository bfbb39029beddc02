/*
 * Carries a score together with the two names it belongs to. Setters replace one value at a time
 * and nothing is recomputed or range-checked, so a caller that changes a name must also bring the
 * score up to date.
 */
#pragma once
#include <string>
#include <utility>

namespace utils {

// How well a name matched an entry of the sanctions list.
class CompareResult {
public:
    CompareResult(double score, std::string ofacName, std::string name)
        : score_(score), ofacName_(std::move(ofacName)), name_(std::move(name)) {}

    const std::string& getName() const { return name_; }
    const std::string& getOfacName() const { return ofacName_; }
    double getScore() const { return score_; }
    void setName(std::string name) { name_ = std::move(name); }
    void setOfacName(std::string ofacName) { ofacName_ = std::move(ofacName); }
    void setScore(double score) { score_ = score; }

private:
    double score_;
    std::string ofacName_;
    std::string name_;
};

}  // namespace utils
