On Error Resume Next
x = 1 / 0
Select Case Err.Number
 Case 11, 12: y = "a"
 Case Is > 100: y = "b"
 Case Else: y = CStr(#2026-12-14#)
End Select
Do While x < 5: x = x + 1: Loop
If x Then y = DateAdd("m", 1, Now) Else y = FormatNumber(1.5)
