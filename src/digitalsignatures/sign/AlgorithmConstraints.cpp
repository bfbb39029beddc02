/*
 * Appends each algorithm entry of a plain or context-tagged SEQUENCE to the list.
 */
#include "digitalsignatures/sign/AlgorithmConstraints.hpp"

namespace digitalsignatures::sign {

void AlgorithmConstraints::parse(const platform::der::Element& element) {
    readList(algAndLengths, sequenceOf(element));
}

}  // namespace digitalsignatures::sign
