#!/usr/bin/python3
"""Writes one tiny ONNX model for the on-device recognition tests: make_test_model.py KIND PATH.

identity  inputs speech [1, T, 560], speech_lengths; outputs "logits" = speech and
          "ctc_logits" = -speech (the preferred name, so the argmax is the row's minimum)
probe     inputs speech, speech_lengths, language, textnorm, x; output "token_ids" (int32) =
          [language, textnorm, speech_lengths, x]
length    inputs speech, speech_lengths; output "token_ids" (int64) = [T, T + 1]
fallback  input speech; outputs with no known name: "a" = [5], "b" = [7, 8, 9], "e" = [] (int64)
empty     input speech; one output "e" with no elements
"""
import sys

import numpy
import onnx
from onnx import TensorProto, helper, numpy_helper


def scalar_input(name):
    return helper.make_tensor_value_info(name, TensorProto.INT32, [1])


def constant(name, values, dtype):
    return helper.make_node("Constant", [], [name],
                            value=numpy_helper.from_array(numpy.array(values, dtype=dtype), name + "_value"))


def output(name, elem, shape):
    return helper.make_tensor_value_info(name, elem, shape)


kind, path = sys.argv[1], sys.argv[2]
speech = helper.make_tensor_value_info("speech", TensorProto.FLOAT, [1, "frames", 560])
if kind == "identity":
    inputs = [speech, scalar_input("speech_lengths")]
    nodes = [helper.make_node("Identity", ["speech"], ["logits"]),
             helper.make_node("Neg", ["speech"], ["ctc_logits"])]
    outputs = [output("logits", TensorProto.FLOAT, [1, "frames", 560]),
               output("ctc_logits", TensorProto.FLOAT, [1, "frames", 560])]
elif kind == "probe":
    names = ["speech_lengths", "language", "textnorm", "x"]
    inputs = [speech] + [scalar_input(n) for n in names]
    nodes = [helper.make_node("Concat", ["language", "textnorm", "speech_lengths", "x"], ["token_ids"], axis=0)]
    outputs = [output("token_ids", TensorProto.INT32, [4])]
elif kind == "length":
    inputs = [speech, scalar_input("speech_lengths")]
    nodes = [helper.make_node("Cast", ["speech_lengths"], ["t"], to=TensorProto.INT64),
             constant("one", [1], numpy.int64),
             helper.make_node("Add", ["t", "one"], ["t1"]),
             helper.make_node("Concat", ["t", "t1"], ["token_ids"], axis=0)]
    outputs = [output("token_ids", TensorProto.INT64, [2])]
elif kind in ("fallback", "empty"):
    inputs = [speech]
    nodes = [constant("e", numpy.zeros([0]), numpy.int64)]
    outputs = [output("e", TensorProto.INT64, [0])]
    if kind == "fallback":
        nodes += [constant("a", [5], numpy.int64), constant("b", [7, 8, 9], numpy.int64)]
        outputs = [output("a", TensorProto.INT64, [1]), output("b", TensorProto.INT64, [3])] + outputs
else:
    sys.exit("unknown kind " + kind)

graph = helper.make_graph(nodes, kind, inputs, outputs)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
model.ir_version = 8
onnx.checker.check_model(model)
onnx.save(model, path)
