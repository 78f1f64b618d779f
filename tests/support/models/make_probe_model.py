#!/usr/bin/python3
"""Writes a tiny ONNX model with the inputs "speech" and "speech_lengths" to the given path."""
import sys

import onnx
from onnx import TensorProto, helper

speech = helper.make_tensor_value_info("speech", TensorProto.FLOAT, ["batch", "frames", 560])
lengths = helper.make_tensor_value_info("speech_lengths", TensorProto.INT32, ["batch"])
logits = helper.make_tensor_value_info("logits", TensorProto.FLOAT, ["batch", "frames", 560])
lengths_out = helper.make_tensor_value_info("token_num", TensorProto.INT32, ["batch"])
graph = helper.make_graph(
    [helper.make_node("Identity", ["speech"], ["logits"]),
     helper.make_node("Identity", ["speech_lengths"], ["token_num"])],
    "probe", [speech, lengths], [logits, lengths_out])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
model.ir_version = 8
onnx.checker.check_model(model)
onnx.save(model, sys.argv[1])
