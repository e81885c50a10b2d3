#pragma once

// The eight prepared birds the specimen buttons morph to, and the test that
// lights a specimen's button when the bird on show is that specimen.

#include "model/anatomy/Params.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace orvane::ui
{

struct Specimen
{
    juce::String name;
    fenwip::model::anatomy::Params params;
    juce::String description;
};

// The finch's values (every anat parameter at its default) with the listed
// (index, value) pairs replaced.
fenwip::model::anatomy::Params with(std::initializer_list<std::pair<int, double>> changes);

// The eight rows, built on first use.
const std::vector<Specimen>& specimens();

// True when every value of shown lies within one thousandth of its
// parameter's range width of the sanitised target.
bool showsSpecimen(const fenwip::model::anatomy::Params& shown, const fenwip::model::anatomy::Params& target);

} // namespace orvane::ui
