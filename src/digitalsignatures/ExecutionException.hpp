/*
 * Gives callers a distinct type to catch, with construction inherited unchanged from
 * DelegateException.
 */
#pragma once
#include "digitalsignatures/DelegateException.hpp"

namespace digitalsignatures {

class ExecutionException : public DelegateException {
public:
    using DelegateException::DelegateException;
};

}  // namespace digitalsignatures
