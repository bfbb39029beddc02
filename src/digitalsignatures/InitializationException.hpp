/*
 * A distinct DelegateException with its constructors unchanged, so callers can catch it
 * separately.
 */
#pragma once
#include "digitalsignatures/DelegateException.hpp"

namespace digitalsignatures {

class InitializationException : public DelegateException {
public:
    using DelegateException::DelegateException;
};

}  // namespace digitalsignatures
