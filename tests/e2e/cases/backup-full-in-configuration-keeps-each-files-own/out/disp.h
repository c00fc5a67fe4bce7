yh
