#!/bin/sh
echo "args: $#" > ran
