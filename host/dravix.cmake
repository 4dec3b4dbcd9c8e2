# emulated DRAVIX driver
